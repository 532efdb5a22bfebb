// The window's 本地接口服务 dialog, offscreen, with its service on a free
// port of 127.0.0.1.
#include "MainWindowFixture.h"
#include "shell/ServiceDialog.h"

#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace zv {

// Two tests: one opens the dialog through the main window's shortcut and serves through the full
// rewriting path, and the other builds the dialog alone on a stored library to check the token
// rules and what is remembered.
class TestServiceDialog : public QObject {
    Q_OBJECT

private slots:
    // Ctrl+Shift+L is sent to the focused source editor, and the dialog is then looked up by
    // object name under the window, so the shortcut must show it as a child of the window.
    void shortcut_opensTheDialog_andItServesTheSampleArticle() {
        test::MainWindowFixture fixture;
        fixture.window->show();
        QVERIFY(QTest::qWaitForWindowActive(fixture.window.get()));
        QWidget* source = fixture.control<QPlainTextEdit>("RichTextBox1");
        source->setFocus();
        QTest::keyClick(source, Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier);
        auto* dialog = fixture.window->findChild<shell::ServiceDialog*>(u"serviceDialog"_s);
        QVERIFY(dialog && dialog->isVisible());
        // Port 0 lets the system pick a free port, so the status is checked only up to the colon
        // before the port.
        dialog->findChild<QSpinBox*>(u"servicePort"_s)->setValue(0);
        click(dialog, "startStopButton");
        QVERIFY(dialog->serving());
        QTRY_VERIFY(text(dialog, "serviceStatus").startsWith(u"服务运行中：http://127.0.0.1:"_s));
        click(dialog, "testButton");
        auto* result = dialog->findChild<QPlainTextEdit*>(u"testResult"_s);
        // The test request goes through the real rewriting path, so the wait is raised to 20
        // seconds instead of the QTRY default.
        QTRY_VERIFY_WITH_TIMEOUT(result->toPlainText().startsWith(u"测试成功"_s), 20000);
        // The supplied library rewrites the sample as the output editor starts.
        QVERIFY(result->toPlainText().contains(u"面临困难时，用勇气去打败困难"_s));
        // The counter reads 1 after the single test request.
        QTRY_COMPARE(text(dialog, "requestCount"), u"已处理请求：1"_s);

        // Closed, it goes on serving; stopped, it is gone.
        dialog->close();
        // Closing hides the dialog but does not stop the service; only the start/stop button ends
        // it.
        QVERIFY(dialog->serving());
        click(dialog, "startStopButton");
        QVERIFY(!dialog->serving());
        QCOMPARE(text(dialog, "serviceStatus"), u"服务未运行。"_s);
    }

    void settings_areRemembered_andATokenIsNeededBeyondLoopback() {
        test::ProgramFolderFixture folder;
        folder.installSuppliedDatabase();
        const auto store = store::Store::open(folder.databasePath());
        QTemporaryDir config;
        const QString tokenFile = config.filePath(u"zorvaneseo/service-token"_s);
        {
            // The token file path puts the secret inside the temporary directory; the subfolder in
            // that path does not exist yet, so saving the token must create it.
            shell::ServiceDialog dialog(*store, QStringLiteral(ZV_BUILD_DIR), nullptr, tokenFile);
            dialog.findChild<QLineEdit*>(u"serviceAddress"_s)->setText(u"0.0.0.0"_s);
            dialog.findChild<QSpinBox*>(u"servicePort"_s)->setValue(0);
            click(&dialog, "startStopButton");
            // A non-loopback address with an empty token refuses to start, and the status says a
            // token is required.
            QVERIFY(!dialog.serving());
            QVERIFY(text(&dialog, "serviceStatus").contains(u"必须设置令牌"_s));

            click(&dialog, "generateTokenButton");
            const QString token = dialog.findChild<QLineEdit*>(u"serviceToken"_s)->text();
            QCOMPARE(token.size(), 32);
            // Copying places the exact token text on the system clipboard.
            click(&dialog, "copyTokenButton");
            QCOMPARE(QGuiApplication::clipboard()->text(), token);
            dialog.findChild<QLineEdit*>(u"serviceAddress"_s)->setText(u"127.0.0.1"_s);
            // The asker is replaced, so no rewriting library is needed; the reply echoes the host
            // and the given token, which shows that the test button uses the configured address
            // and the current token.
            dialog.setAsker([](const QString& host, int, const QString& given, const QString&) {
                return service::ServiceReply{200, host + u' ' + given, {}};
            });
            click(&dialog, "startStopButton");
            QVERIFY(dialog.serving());
            click(&dialog, "testButton");
            QTRY_COMPARE(dialog.findChild<QPlainTextEdit*>(u"testResult"_s)->toPlainText(),
                         u"测试成功，示例文章改写为：\n127.0.0.1 "_s + token);
        }
        // The braces above destroyed the first dialog, so this one sees only what was saved: the
        // address, port 0 and the token read back from the file.
        shell::ServiceDialog again(*store, QStringLiteral(ZV_BUILD_DIR), nullptr, tokenFile);
        QCOMPARE(again.findChild<QLineEdit*>(u"serviceAddress"_s)->text(), u"127.0.0.1"_s);
        QCOMPARE(again.findChild<QSpinBox*>(u"servicePort"_s)->value(), 0);
        const QString token = again.findChild<QLineEdit*>(u"serviceToken"_s)->text();
        QCOMPARE(token.size(), 32);
        // The secret is in a file of the user's alone, which serve --token-file
        // reads as it is; the store, which is copied and shared, never holds it.
        QCOMPARE(QFile::permissions(tokenFile),
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
        QCOMPARE(service::readTokenFile(tokenFile), token);
        // Neither stored preference may contain the token text.
        for (const QString& name : {u"serviceToken"_s, u"serviceAddress"_s})
            QCOMPARE(store->preference(name).value_or(QString()).contains(token), false);

        // Emptied, the token is no longer kept.
        again.findChild<QLineEdit*>(u"serviceToken"_s)->clear();
        // With the token field emptied, the service still starts on loopback, and the token file
        // is removed rather than kept.
        click(&again, "startStopButton");
        QVERIFY(again.serving());
        QVERIFY(!QFileInfo::exists(tokenFile));
    }

private:
    // Finds a push button by object name and left-clicks its centre.
    static void click(QWidget* dialog, const char* name) {
        QTest::mouseClick(dialog->findChild<QPushButton*>(QLatin1StringView(name)), Qt::LeftButton);
    }
    // Returns the text of the label with the given object name; the status and the request counter
    // are both labels.
    static QString text(QWidget* dialog, const char* name) {
        return dialog->findChild<QLabel*>(QLatin1StringView(name))->text();
    }
};

}  // namespace zv

QTEST_MAIN(zv::TestServiceDialog)
#include "TestServiceDialog.moc"
