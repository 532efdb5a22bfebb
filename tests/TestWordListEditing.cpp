// Adding, modifying and deleting word library entries from the main window.
#include "DialogWatch.h"
#include "MainWindowFixture.h"
#include "shell/WordDialogs.h"
#include "shell/WordListPanel.h"

#include <QApplication>
#include <QTimer>

using namespace zv;
using namespace zv::shell;
using zv::test::whenDialogOpens;
using namespace Qt::StringLiterals;

namespace {

// Reads the contents rows in table order as (word, replacement) pairs. A null column comes back as
// "<null>", so a test that expects a plain string also shows that the column was not null.
std::vector<std::pair<QString, QString>> rowsOf(const QString& databasePath) {
    const auto store = store::Store::open(databasePath);
    std::vector<std::pair<QString, QString>> rows;
    for (const auto& row : store->readContents())
        rows.emplace_back(row.conText.value_or(u"<null>"_s), row.contentKey.value_or(u"<null>"_s));
    return rows;
}

using Pairs = std::vector<std::pair<QString, QString>>;

// Seeds four rows in this order: x面对, which merely contains 面对; two records of the word 面对 with
// different replacements; and an unrelated a/z row. The tests below address entries 0 to 3 by
// these positions, and new entries follow from index 4.
const QStringList kTwoRowsOfOneWord{
    u"INSERT INTO contents VALUES ('x面对','面临'), ('面对','面临'), ('面对','其他'), ('a','z')"_s};

}  // namespace

// Drives the main window through MainWindowFixture and checks three things after each action: the
// list entries, the count label and the database rows. Buttons are clicked by object name:
// Command6 opens the add dialog, Command7 the modify dialog and Command8 deletes. The fixture's
// default library holds 16 entries.
class TestWordListEditing : public QObject {
    Q_OBJECT

    // Types into the add dialog and presses 添 加, once per pair.
    void add(test::MainWindowFixture& f, const std::vector<std::pair<QString, QString>>& pairs) {
        // The watch is set before the click because the dialog comes and goes within the click
        // itself; the check of watch->opened right after it relies on that. Every pair is typed
        // into the same open dialog, so a second pair tests adding again without reopening it.
        const auto watch = whenDialogOpens<AddWordDialog>([&](AddWordDialog* dialog) {
            for (const auto& [word, replacement] : pairs) {
                dialog->wordField->setText(word);
                dialog->replacementField->setText(replacement);
                QTest::mouseClick(dialog->actionButton, Qt::LeftButton);
            }
        });
        f.click("Command6");
        QVERIFY(watch->opened);
    }

private slots:
    // With 16 entries already listed, the new one lands at index 16 and the count reads 17. reopen
    // builds a fresh window over the same database, which shows the entry was stored and not only
    // listed.
    void add_appendsSelectsAndCounts_andTheEntryStays() {
        test::MainWindowFixture f;
        add(f, {{u"测试"_s, u"考试"_s}});
        QCOMPARE(f.lastMessages(), QStringList{u"添加成功！"_s});
        QCOMPARE(f.entries().size(), 17);
        QCOMPARE(f.entries().last(), u"测试 考试"_s);
        QCOMPARE(f.currentRow(), 16);
        QCOMPARE(f.count(), u"17"_s);
        QCOMPARE(rowsOf(f.folder.databasePath()).back(), std::pair(u"测试"_s, u"考试"_s));

        const auto again = f.reopen();
        QCOMPARE(again->findChild<QListView*>(u"List1"_s)->model()->index(16, 0).data().toString(),
                 u"测试 考试"_s);
    }

    // Each row leaves exactly one field as a null string.
    void add_refusesEmptyFields_data() {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("replacement");
        QTest::newRow("no word") << QString() << u"x"_s;
        QTest::newRow("no replacement") << u"x"_s << QString();
    }
    // A refused add shows 错误！ and leaves both the list and the table at the fixture's 16 rows.
    void add_refusesEmptyFields() {
        QFETCH(QString, word);
        QFETCH(QString, replacement);
        test::MainWindowFixture f;
        add(f, {{word, replacement}});
        QCOMPARE(f.lastMessages(), QStringList{u"错误！"_s});
        QCOMPARE(f.entries().size(), 16);
        QCOMPARE(rowsOf(f.folder.databasePath()).size(), size_t(16));
    }

    // The padded word is still found to exist, so its ends are trimmed before the check. The table
    // keeps its 4 rows.
    void add_ofAnExistingWord_selectsTheFirstEntryContainingIt() {
        test::MainWindowFixture f(kTwoRowsOfOneWord);
        add(f, {{u" 面对 "_s, u"别的"_s}});
        QCOMPARE(f.lastMessages(), QStringList{u"词条已存在，请修改！"_s});
        QCOMPARE(f.currentRow(), 0);  // "x面对 面临" holds "面对 面临"
        QCOMPARE(rowsOf(f.folder.databasePath()).size(), size_t(4));
    }

    // Both pairs go into one dialog. The second is refused as existing, and the selection stays on
    // row 16, the entry the first pair added.
    void add_twiceInOneDialog_selectsTheEntryJustAdded() {
        test::MainWindowFixture f;
        add(f, {{u"新词"_s, u"生词"_s}, {u"新词"_s, u"生词"_s}});
        QCOMPARE(f.lastMessages(), (QStringList{u"添加成功！"_s, u"词条已存在，请修改！"_s}));
        QCOMPARE(f.currentRow(), 16);
        QCOMPARE(f.count(), u"17"_s);
    }

    // A word of spaces trims to an empty word, yet the add is accepted; its entry reads " 空", an
    // empty word followed by the separating space. Inner spaces and the apostrophe are stored as
    // typed. The new entries start at index 4, after the four seeded ones.
    void add_keepsSpacesInsideAndQuotes_andTrimsTheEnds() {
        test::MainWindowFixture f(kTwoRowsOfOneWord);
        add(f, {{u"  "_s, u"空"_s}, {u" it's a "_s, u" b c "_s}});
        QCOMPARE(f.entries().mid(4), (QStringList{u" 空"_s, u"it's a b c"_s}));
        const Pairs rows = rowsOf(f.folder.databasePath());
        QCOMPARE(rows[4], std::pair(QString(), u"空"_s));
        QCOMPARE(rows[5], std::pair(u"it's a"_s, u"b c"_s));
    }

    // Row 1 (面对 面临) is changed, and the padded replacement is trimmed to 面向. Both 面对 records
    // change in the table, but in the list only row 1 changes: row 2 still shows 面对 其他, and x面对 is
    // untouched.
    void modify_changesEveryRecordOfTheWord_andOnlyItsEntry() {
        test::MainWindowFixture f(kTwoRowsOfOneWord);
        f.selectRow(1);
        const auto watch = whenDialogOpens<ModifyWordDialog>([](ModifyWordDialog* dialog) {
            QCOMPARE(dialog->wordField->text(), u"面对"_s);
            QVERIFY(dialog->wordField->isReadOnly());
            QCOMPARE(dialog->replacementField->text(), u"面临"_s);
            dialog->replacementField->setText(u" 面向 "_s);
            QTest::mouseClick(dialog->actionButton, Qt::LeftButton);
            QVERIFY(!dialog->isVisible());
        });
        f.click("Command7");
        QVERIFY(watch->opened);
        QCOMPARE(f.lastMessages(), QStringList{u"修改成功！"_s});
        QCOMPARE(f.entries(),
                 (QStringList{u"x面对 面临"_s, u"面对 面向"_s, u"面对 其他"_s, u"a z"_s}));
        QCOMPARE(rowsOf(f.folder.databasePath()), (Pairs{{u"x面对"_s, u"面临"_s},
                                                         {u"面对"_s, u"面向"_s},
                                                         {u"面对"_s, u"面向"_s},
                                                         {u"a"_s, u"z"_s}}));
        QCOMPARE(f.count(), u"4"_s);
    }

    // The entry "a b c d" alone cannot show where the word ends, yet the dialog shows the word as
    // "a b". Only the row of "a b" changes, and the row of "a" stays as it was.
    void modify_ofAWordWithASpace_touchesOnlyThatWord() {
        test::MainWindowFixture f({u"INSERT INTO contents VALUES ('a','z'), ('a b','c d')"_s});
        f.selectRow(1);
        whenDialogOpens<ModifyWordDialog>([](ModifyWordDialog* dialog) {
            QCOMPARE(dialog->wordField->text(), u"a b"_s);
            QCOMPARE(dialog->replacementField->text(), u"c d"_s);
            dialog->replacementField->setText(u"e"_s);
            QTest::mouseClick(dialog->actionButton, Qt::LeftButton);
        });
        f.click("Command7");
        QCOMPARE(rowsOf(f.folder.databasePath()), (Pairs{{u"a"_s, u"z"_s}, {u"a b"_s, u"e"_s}}));
        QCOMPARE(f.entries(), (QStringList{u"a z"_s, u"a b e"_s}));
    }

    // Clearing the replacement makes the modify report 错误！ while the dialog stays visible. The
    // first entry keeps its text.
    void modify_withAnEmptyReplacement_saysErrorAndStaysOpen() {
        test::MainWindowFixture f;
        f.selectRow(0);
        whenDialogOpens<ModifyWordDialog>([](ModifyWordDialog* dialog) {
            dialog->replacementField->clear();
            QTest::mouseClick(dialog->actionButton, Qt::LeftButton);
            QVERIFY(dialog->isVisible());
        });
        f.click("Command7");
        QCOMPARE(f.lastMessages(), QStringList{u"错误！"_s});
        QCOMPARE(f.entries().first(), u"面对 面临"_s);
    }

    // With nothing selected, each button reports 请选择对象！ once and opens no dialog.
    void modifyAndDelete_withNothingSelected_sayChooseAnEntry() {
        test::MainWindowFixture f;
        f.list()->selectionModel()->clear();
        f.click("Command7");
        f.click("Command8");
        QCOMPARE(f.lastMessages(), (QStringList{u"请选择对象！"_s, u"请选择对象！"_s}));
    }

    // The first half double-clicks below the only entry with the selection cleared, and no dialog
    // may open. The second half selects the entry with a click, then double-clicks it, and the
    // modify dialog must show its word. QTRY_VERIFY waits until each watch has finished.
    void doubleClick_opensTheSelectedEntry_andBesideTheEntriesWithNoneSelectedDoesNothing() {
        test::MainWindowFixture f({u"INSERT INTO contents VALUES ('a','z')"_s});
        QWidget* viewport = f.list()->viewport();
        const QPoint onEntry = f.list()->visualRect(f.list()->model()->index(0, 0)).center();
        // This point is 5 pixels in from the viewport's left and bottom edges, below the single
        // entry.
        const QPoint beside(5, viewport->height() - 5);

        f.list()->selectionModel()->clear();
        auto watch = whenDialogOpens<ModifyWordDialog>([](ModifyWordDialog*) {}, 20);
        QTest::mouseDClick(viewport, Qt::LeftButton, {}, beside);
        QTRY_VERIFY(watch->finished);
        QVERIFY(!watch->opened);

        QTest::mouseClick(viewport, Qt::LeftButton, {}, onEntry);
        QString shown;
        watch = whenDialogOpens<ModifyWordDialog>(
            [&](ModifyWordDialog* dialog) { shown = dialog->wordField->text(); });
        QTest::mouseDClick(viewport, Qt::LeftButton, {}, onEntry);
        QTRY_VERIFY(watch->finished);
        QVERIFY(watch->opened);
        QCOMPARE(shown, u"a"_s);
    }

    // With row 1 (面对 面临) selected, answering Yes removes both 面对 records from the table but only
    // row 1 from the list, so 面对 其他 stays visible. The only message shown is the confirmation,
    // titled 提示.
    void delete_answeredYes_removesEveryRecordButOnlyTheSelectedEntry() {
        test::MainWindowFixture f(kTwoRowsOfOneWord);
        f.selectRow(1);
        f.messages.queueAnswer(Answer::Yes);
        f.click("Command8");
        QCOMPARE(f.lastMessages(), QStringList{u"此操作不可恢复，确定删除吗？"_s});
        QCOMPARE(f.messages.shown()[0].title, u"提示"_s);
        QCOMPARE(f.entries(), (QStringList{u"x面对 面临"_s, u"面对 其他"_s, u"a z"_s}));
        QCOMPARE(f.count(), u"3"_s);
        QCOMPARE(rowsOf(f.folder.databasePath()),
                 (Pairs{{u"x面对"_s, u"面临"_s}, {u"a"_s, u"z"_s}}));
    }

    // After the deletion the selection is empty, so the next delete asks no question. mid(1) skips
    // that first confirmation and leaves the two 请选择对象！ messages.
    void delete_leavesNoEntrySelected_soTheNextActionAsksForOne() {
        test::MainWindowFixture f;
        f.selectRow(3);
        f.messages.queueAnswer(Answer::Yes);
        f.window->wordListPanel().deleteSelectedWord();
        QCOMPARE(f.entries().size(), 15);
        QVERIFY(f.list()->selectionModel()->selectedIndexes().isEmpty());
        f.window->wordListPanel().deleteSelectedWord();  // no question: nothing is chosen
        f.window->wordListPanel().modifySelectedWord();
        QCOMPARE(f.lastMessages().mid(1), QStringList(2, u"请选择对象！"_s));
        QCOMPARE(f.entries().size(), 15);
    }

    // Answering No leaves 16 entries in both the list and the table.
    void delete_answeredNo_changesNothing() {
        test::MainWindowFixture f;
        f.selectRow(3);
        f.messages.queueAnswer(Answer::No);
        f.click("Command8");
        QCOMPARE(f.entries().size(), 16);
        QCOMPARE(rowsOf(f.folder.databasePath()).size(), size_t(16));
    }

    // The empty word's entry shows as " a". Deleting it removes only the row whose word is empty,
    // not the row whose word is a, even though a is the empty word's replacement.
    void delete_ofAnEmptyWord_deletesThatRowAndNotTheReplacementsWord() {
        test::MainWindowFixture f({u"INSERT INTO contents VALUES ('', 'a'), ('a', 'b')"_s});
        QCOMPARE(f.entries(), (QStringList{u" a"_s, u"a b"_s}));
        f.selectRow(0);
        f.messages.queueAnswer(Answer::Yes);
        f.click("Command8");
        QCOMPARE(rowsOf(f.folder.databasePath()), (Pairs{{u"a"_s, u"b"_s}}));
        QCOMPARE(f.entries(), QStringList{u"a b"_s});
    }

    // Renaming the table makes every write fail. Three messages follow: the add's failure, the
    // delete's confirmation question and the delete's failure. The list and the count both stay at
    // 16.
    void aRefusedWrite_isReported_andChangesNeitherListNorTable() {
        test::MainWindowFixture f;
        test::executeSql(f.folder.databasePath(), {u"ALTER TABLE contents RENAME TO gone"_s});
        add(f, {{u"新"_s, u"旧"_s}});
        f.selectRow(0);
        f.messages.queueAnswer(Answer::Yes);
        f.click("Command8");
        QCOMPARE(f.messages.shown().size(), size_t(3));
        QVERIFY(f.messages.shown()[0].text.contains(u"没有改变"_s));
        QVERIFY(f.messages.shown()[2].text.contains(u"没有改变"_s));
        QCOMPARE(f.entries().size(), 16);
        QCOMPARE(f.count(), u"16"_s);
    }
};

QTEST_MAIN(TestWordListEditing)
#include "TestWordListEditing.moc"
