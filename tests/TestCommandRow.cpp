// The rewrite (生成伪原创), view, copy and clear buttons of the main window.
#include "MainWindowFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using namespace zv;
using namespace zv::shell;
using namespace Qt::StringLiterals;

namespace {

// Adds to the shared main-window fixture a check that tests call after a generation run, whatever
// its outcome.
struct WindowFixture : test::MainWindowFixture {
    using MainWindowFixture::MainWindowFixture;

    // After a run, whether it succeeded or failed, the rewrite button must be enabled again and
    // show its idle caption 生成伪原创 rather than the busy one.
    void checkIdle() {
        QVERIFY(button("Command2")->isEnabled());
        QCOMPARE(button("Command2")->text(), u"生成伪原创"_s);
    }
};

}  // namespace

class TestCommandRow : public QObject {
    Q_OBJECT

private slots:
    void rewrite_rewritesTheDemoArticle() {
        WindowFixture f;
        // The output editor is preset to "old" so that the comparison below proves the run
        // replaced it. The source editor keeps its demo article and must be unchanged afterwards.
        setEditorText(f.control<QPlainTextEdit>("RichTextBox2"), u"old"_s);
        const QString source = f.source();
        f.click("Command2");
        // Only the start and end of the rewritten demo article are checked. The end includes a
        // trailing space and a CRLF break, so the output must keep those characters.
        QCOMPARE(f.output().left(10), u"面临困难时，用勇气去"_s);
        QVERIFY(f.output().endsWith(u"伴侣，用浅笑去面临困难吧！ \r\n"_s));
        QCOMPARE(f.source(), source);
        f.checkIdle();
        QVERIFY(f.messages.shown().empty());
    }

    void rewrite_showsTheBusyCaptionWhileItRuns() {
        WindowFixture f;
        QString captionSeen;
        bool enabledSeen = true;
        // The editor is read while the run is busy.
        QObject::connect(f.control<QPlainTextEdit>("RichTextBox2"), &QPlainTextEdit::textChanged,
                         [&] {
                             // Each text change overwrites these two values, so they hold the
                             // button's state at the last change. The test therefore also requires
                             // the output to be written before the caption and enabled state are
                             // restored.
                             captionSeen = f.button("Command2")->text();
                             enabledSeen = f.button("Command2")->isEnabled();
                         });
        f.click("Command2");
        QCOMPARE(captionSeen, u"正在生成·"_s);
        QVERIFY(!enabledSeen);
        f.checkIdle();
    }

    // With Check2 checked and Text1 empty, the run shows one notice titled 提示 saying the keyword
    // must not be empty. The substitution still happens: 面对 挫折 becomes 面临 困难.
    void noKeyword_saysSoAndLeavesTheSubstitutedText() {
        WindowFixture f;
        f.control<QCheckBox>("Check2")->setChecked(true);
        f.click("Command1");  // HTML view: the text must still come out unrendered
        f.setSource(u"面对 挫折"_s);
        f.click("Command2");
        QCOMPARE(f.messages.shown().size(), size_t(1));
        QCOMPARE(f.messages.shown()[0].title, u"提示"_s);
        QCOMPARE(f.messages.shown()[0].text, u"关键词不能为空！"_s);
        QCOMPARE(f.output(), u"面临 困难"_s);
        f.checkIdle();
    }

    void viewButton_switchesBackAndForth() {
        WindowFixture f;
        f.control<QCheckBox>("Check2")->setChecked(true);
        f.control<QLineEdit>("Text1")->setText(u"困难"_s);
        f.control<QLineEdit>("Text2")->setText(u"http://k.example/"_s);
        setEditorText(f.control<QPlainTextEdit>("RichTextBox2"), u"面临 困难\r\n"_s);
        f.click("Command1");
        QCOMPARE(f.button("Command1")->text(), u"文本"_s);
        QCOMPARE(f.output(), u"面临&nbsp;<a href=http://k.example/ target=_blank>困难</a><br>"_s);
        f.click("Command1");
        QCOMPARE(f.button("Command1")->text(), u"HTML"_s);
        QCOMPARE(f.output(), u"面临 困难\r\n"_s);
    }

    void rewrite_rendersInTheCurrentView() {
        WindowFixture f;
        f.click("Command1");
        f.setSource(u"面对 挫折"_s);
        f.click("Command2");
        // One click on Command1 puts the window in HTML view before the run, so the substituted 面临
        // 困难 comes out with its space as &nbsp;. Check2 is left unchecked here, and no link or
        // message appears.
        QCOMPARE(f.output(), u"面临&nbsp;困难"_s);
        QCOMPARE(f.button("Command1")->text(), u"文本"_s);
    }

    void copy_putsTheWholeOutputOnTheClipboard() {
        WindowFixture f;
        f.click("Command3");
        // Copying selects the whole text of the output editor and puts exactly that text on the
        // clipboard.
        QCOMPARE(QGuiApplication::clipboard()->text(), f.output());
        QVERIFY(f.control<QPlainTextEdit>("RichTextBox2")->textCursor().hasSelection());
    }

    void clear_emptiesBothEditorsAndKeepsTheView() {
        WindowFixture f;
        f.click("Command1");
        f.click("Command4");
        // Clearing empties both editors but keeps the HTML view chosen before it, as the 文本
        // caption shows.
        QCOMPARE(f.source(), QString());
        QCOMPARE(f.output(), QString());
        QCOMPARE(f.button("Command1")->text(), u"文本"_s);
    }

    void clearAndGenerate_canBeUndoneInEachEditor_butTheDemoTextsAreNoStep() {
        WindowFixture f;
        auto* source = f.control<QPlainTextEdit>("RichTextBox1");
        auto* output = f.control<QPlainTextEdit>("RichTextBox2");
        // The demo texts loaded at start-up leave no undo history in either editor, so a later
        // undo can only return to them, never past them.
        QVERIFY(!source->document()->isUndoAvailable());
        QVERIFY(!output->document()->isUndoAvailable());
        const QString article = f.source();
        const QString demoOutput = f.output();

        f.click("Command4");
        // Each editor has its own history. Undoing in the source editor restores only the article,
        // and the output editor needs its own undo.
        QTest::keyClick(source, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(f.source(), article);
        QTest::keyClick(output, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(f.output(), demoOutput);

        f.setSource(u"面对"_s);
        f.click("Command2");
        QCOMPARE(f.output(), u"面临"_s);
        // A generation is one undoable step that replaces the whole output. Undoing it returns to
        // the demo output restored above, not to an empty editor.
        QTest::keyClick(output, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(f.output(), demoOutput);

        // The view switch is one more step, not the end of the history.
        f.click("Command4");
        f.click("Command1");
        QTest::keyClick(output, Qt::Key_Z, Qt::ControlModifier);
        QTest::keyClick(output, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(f.output(), demoOutput);
    }

    void missingReplacement_isReported_andNothingChanges() {
        // The fixture is built with extra SQL that gives 坏 a NULL replacement. The run must report
        // one message naming the word in quotes and change neither editor.
        WindowFixture f({u"INSERT INTO contents VALUES ('坏', NULL)"_s});
        f.setSource(u"好坏"_s);
        const QString output = f.output();
        f.click("Command2");
        QCOMPARE(f.messages.shown().size(), size_t(1));
        QVERIFY(f.messages.shown()[0].text.contains(u"“坏”"_s));
        QCOMPARE(f.output(), output);
        QCOMPARE(f.source(), u"好坏"_s);
        f.checkIdle();
    }

    void unreadableLibrary_isReported_andNothingChanges() {
        WindowFixture f;
        // Dropping the contents table makes the library unreadable. The message names the missing
        // table, and the output stays as it was.
        test::executeSql(f.folder.databasePath(), {u"DROP TABLE contents"_s});
        const QString output = f.output();
        f.click("Command2");
        QCOMPARE(f.messages.shown().size(), size_t(1));
        QVERIFY(f.messages.shown()[0].text.contains(u"contents"_s));
        QCOMPARE(f.output(), output);
        f.checkIdle();
    }

    void aChangeByAnotherProgram_isUsedAtTheNextGeneration() {
        WindowFixture f;
        f.setSource(u"面对新词"_s);
        f.click("Command2");
        QCOMPARE(f.output(), u"面临新词"_s);
        // The row is added outside the window between two runs, and the second run uses it. So the
        // library is read again on each generation rather than kept from the first one.
        test::executeSql(f.folder.databasePath(),
                         {u"INSERT INTO contents VALUES ('新词', '生词')"_s});
        f.click("Command2");
        QCOMPARE(f.output(), u"面临生词"_s);
    }
};

QTEST_MAIN(TestCommandRow)
#include "TestCommandRow.moc"
