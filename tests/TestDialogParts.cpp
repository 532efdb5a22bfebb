// Pieces the dialogs share: Qt's own file dialog in Chinese whatever the
// system's locale, the title of a progress window, where bad lines go.
#include "TestSupport.h"
#include "shell/DialogParts.h"
#include "shell/FileQuestions.h"
#include "shell/ImportWordsDialog.h"
#include "shell/Translations.h"

#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QProgressDialog>
#include <QSignalSpy>
#include <QTest>

using namespace zv;
using namespace Qt::StringLiterals;

namespace {

// The row of Qt's own file dialog that shows `name` of its folder, as it
// reads in each column.
QStringList rowShown(QFileDialog& dialog, const QString& path) {
    auto* files = dialog.findChild<QFileSystemModel*>();
    const QModelIndex file = dialog.proxyModel()->mapFromSource(files->index(path));
    QStringList columns;
    for (int column = 0; column < 4; ++column)
        columns << file.siblingAtColumn(column).data().toString();
    return columns;
}

}  // namespace

class TestDialogParts : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(shell::installChineseTranslations(*qApp, u"/nonexistent"_s)); }

    // The system's locale here is whatever the machine has (often C): the
    // dialog must not take its sizes, dates or folders' type from it.
    void qtsOwnFileDialog_showsSizesDatesAndFoldersInChinese() {
        QTemporaryDir dir;
        const QString list = dir.filePath(u"词库.txt"_s);
        const QString note = dir.filePath(u"说明.txt"_s);
        test::writeFile(list, QByteArray(1536, 'x'));
        test::writeFile(note, QByteArray(500, 'x'));
        QVERIFY(QDir(dir.path()).mkdir(u"文章"_s));
        const QDateTime written(QDate(2026, 12, 13), QTime(15, 35));
        test::setModifiedTime(list, written.toMSecsSinceEpoch() * 1'000'000);

        const auto dialog = shell::fileDialogFor(
            nullptr, {shell::FileQuestion::Kind::Open, u"选择"_s, u"所有文件 (*)"_s, dir.path()});
        dialog->setOption(QFileDialog::DontUseNativeDialog);
        QSignalSpy loaded(dialog->findChild<QFileSystemModel*>(),
                          &QFileSystemModel::directoryLoaded);
        QVERIFY(loaded.wait(10000));
        QCOMPARE(rowShown(*dialog, list),
                 (QStringList{u"词库.txt"_s, u"1.5 KB"_s, rowShown(*dialog, list)[2],
                              u"2026/12/13 15:35"_s}));
        QCOMPARE(rowShown(*dialog, note)[1], u"500 字节"_s);
        QCOMPARE(rowShown(*dialog, dir.filePath(u"文章"_s)).mid(1, 2),
                 (QStringList{QString(), u"文件夹"_s}));
    }

    void aProgressWindow_saysWhatIsInProgress() {
        QWidget parent;
        shell::ProgressShown progress(&parent, u"正在导入词库"_s, u"正在导入…"_s);
        auto* shown = parent.findChild<QProgressDialog*>();
        QVERIFY(shown);
        QCOMPARE(shown->windowTitle(), u"正在导入词库"_s);
    }

    void badLines_goBesideTheFileRead_data() {
        QTest::addColumn<QString>("read");
        QTest::addColumn<QString>("saved");
        QTest::newRow("text file") << u"/词库/我的词库.txt"_s << u"/词库/我的词库-问题行.txt"_s;
        QTest::newRow("no extension") << u"/词库/list"_s << u"/词库/list-问题行.txt"_s;
        QTest::newRow("two dots") << u"/词库/a.b.csv"_s << u"/词库/a.b-问题行.txt"_s;
    }
    void badLines_goBesideTheFileRead() {
        QFETCH(QString, read);
        QFETCH(QString, saved);
        QCOMPARE(shell::badLinesFileFor(read), saved);
    }
};

QTEST_MAIN(TestDialogParts)
#include "TestDialogParts.moc"
