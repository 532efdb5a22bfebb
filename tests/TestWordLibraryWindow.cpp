// The word library at real size in the window: find, the right-click menu,
// import, export and carry-over dialogs.
#include "DialogWatch.h"
#include "MainWindowFixture.h"
#include "shell/BatchDialog.h"
#include "shell/CarryOverDialog.h"
#include "shell/ExportWordsDialog.h"
#include "shell/ImportWordsDialog.h"
#include "shell/ProtectedWordsDialog.h"
#include "shell/WordDialogs.h"
#include "shell/WordListPanel.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>

using namespace zv;
using namespace zv::shell;
using namespace Qt::StringLiterals;
using zv::test::whenDialogOpens;

namespace {

using test::readFile;
using test::writeFile;

// Looks the find field up by object name through the fixture on every call, so each check sees the
// field the window holds at that moment.
QLineEdit* findField(test::MainWindowFixture& f) {
    return f.control<QLineEdit>("findField");
}

// The window hands its store out through a pointer to const, but the dialogs below take a
// non-const reference, so the constness is cast away here.
store::Store& storeOf(test::MainWindowFixture& f) {
    return *const_cast<store::Store*>(f.window->store());
}

// Sets a dialog's file field as the user would: typed, then left.
void chooseFile(QDialog* dialog, const QString& path) {
    auto* field = dialog->findChild<QLineEdit*>(u"fileField"_s);
    field->setText(path);
    // setText alone never emits editingFinished, so the signal is raised by hand. The tests rely
    // on it to make a dialog read the file and show its plan.
    emit field->editingFinished();
}

// One of the word list's file dialogs, shown, with a path in its file field
// that its task could take; `wrote` says whether anything was written.
struct FileDialogCase {
    // Owns the dialog for the test's lifetime; the field and the checks below point into it.
    std::unique_ptr<QDialog> dialog;
    // The path field, a child of the dialog: the output folder for the batch dialog, the file
    // field for the others.
    QLineEdit* field;
    // Run after the keys are sent. It is true only once the dialog's task has written, or for the
    // batch dialog, has started.
    std::function<bool()> wrote;
};

// Shows a dialog as the active window, so that its fields take the keys.
bool shownActive(QWidget* dialog) {
    dialog->show();
    dialog->activateWindow();
    // Returns false if the dialog is not active within QTest's default timeout. fileDialogCase
    // ignores the result, while the protected-words and carry-over tests check it.
    return QTest::qWaitForWindowActive(dialog);
}

// Any name other than import, export or carry-over builds the batch dialog. The path is typed key
// by key into a cleared, focused field, so the dialog sees the same edits a user makes. It is left
// unfinished, so each test decides what Enter does.
FileDialogCase fileDialogCase(const QString& name, test::MainWindowFixture& f) {
    const QString folder = f.folder.path();
    FileDialogCase shown;
    QString path;
    if (name == u"import") {
        path = folder + u"/list.txt"_s;
        writeFile(path, u"新词→新替换\n"_s.toUtf8());
        shown.dialog = std::make_unique<ImportWordsDialog>(storeOf(f), f.messages, FileChooser());
        // The default library holds 16 entries, so any other count means the import wrote. The
        // lambda holds the fixture by reference, which outlives the returned case in the test.
        shown.wrote = [&f] { return f.entries().size() != 16; };
    } else if (name == u"export") {
        path = folder + u"/out.txt"_s;
        shown.dialog = std::make_unique<ExportWordsDialog>(storeOf(f), f.messages, FileChooser());
        // Export counts as written once the output file exists; the folder starts without it.
        shown.wrote = [path] { return QFileInfo::exists(path); };
    } else if (name == u"carry-over") {
        // A real legacy file, so a carry-over could run from this path if a button were pressed.
        path = test::legacyDataFile("edge-encoded.mdb");
        shown.dialog = std::make_unique<CarryOverDialog>(storeOf(f), f.messages, FileChooser());
        // Read straight from the store rather than the list, so a write is seen even if the list
        // is not yet reloaded.
        shown.wrote = [&f] { return storeOf(f).readContents().size() != 16; };
    } else {
        path = folder + u"/out"_s;
        // One input file gives the batch dialog something to work on; the path typed below is the
        // output folder.
        writeFile(folder + u"/in/a.txt"_s, "a");
        // Shared so that the job factory held by the dialog and the wrote check see the same flag
        // after this function returns.
        auto started = std::make_shared<bool>(false);
        auto batch = std::make_unique<BatchDialog>(f.messages, FileChooser(), Preferences(),
                                                   [started](bool, bool) {
                                                       *started = true;
                                                       // No job is returned, so nothing is converted even
                                                       // if the factory runs; the flag alone records that
                                                       // starting was attempted.
                                                       return std::optional<rewrite::BatchJob>();
                                                   });
        batch->addInputs({folder + u"/in"_s});
        shown.dialog = std::move(batch);
        shown.wrote = [started] { return *started; };
    }
    shownActive(shown.dialog.get());
    shown.field =
        shown.dialog->findChild<QLineEdit*>(name == u"batch" ? u"outputFolder"_s : u"fileField"_s);
    shown.field->setFocus();
    shown.field->clear();
    QTest::keyClicks(shown.field, path);
    return shown;
}

}  // namespace

// Each slot builds its own MainWindowFixture, with a fresh library of 16 entries unless SQL is
// passed in, so no test depends on another's writes.
class TestWordLibraryWindow : public QObject {
    Q_OBJECT

private slots:
    void ctrlF_filtersTheList_andEscBringsItBackWithTheEntryStillChosen() {
        test::MainWindowFixture f;
        f.window->show();
        QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
        QTest::keyClick(f.window.get(), Qt::Key_F, Qt::ControlModifier);
        QVERIFY(findField(f)->isVisible());
        QVERIFY(findField(f)->hasFocus());
        findField(f)->insert(u"点"_s);  // a word or a replacement holding it
        // Only these two of the 16 entries hold 点, one in the word and one in the replacement.
        QCOMPARE(f.entries(), QStringList({u"起点 出发点"_s, u"终点 起点"_s}));
        QTest::keyClick(findField(f), Qt::Key_Down);
        f.selectRow(1);
        QTest::keyClick(findField(f), Qt::Key_Escape);
        QVERIFY(findField(f)->isHidden());
        QCOMPARE(f.entries().size(), 16);
        // Row 1 of the filtered list is row 5 of the full list. Closing the find keeps the chosen
        // entry, not its filtered row number.
        QCOMPARE(f.currentRow(), 5);
        QCOMPARE(f.list()->currentIndex().data().toString(), u"终点 起点"_s);
    }

    void escInTheListToo_bringsTheWholeListBack() {
        test::MainWindowFixture f;
        f.window->wordListPanel().showFind();
        findField(f)->setText(u"挫"_s);
        QTest::keyClick(findField(f), Qt::Key_Return);  // on to the entries found
        QTest::keyClick(f.list(), Qt::Key_Escape);
        QVERIFY(findField(f)->isHidden());
        QCOMPARE(f.entries().size(), 16);
        // The only match found stays current after all 16 entries come back.
        QCOMPARE(f.list()->currentIndex().data().toString(), u"挫折 困难"_s);
    }

    void addingOnAFilteredList_showsTheNewEntry_andClosesTheFind() {
        test::MainWindowFixture f;
        f.window->wordListPanel().showFind();
        findField(f)->setText(u"挫"_s);
        // The watcher fills the add dialog as soon as addWord opens it, while the find is still
        // showing 挫.
        whenDialogOpens<AddWordDialog>([](AddWordDialog* dialog) {
            dialog->wordField->setText(u"新词"_s);
            dialog->replacementField->setText(u"新的"_s);
            dialog->add();
        });
        f.window->wordListPanel().addWord();
        QVERIFY(findField(f)->isHidden());
        // 16 entries plus the one added. The new entry does not hold 挫, so it could only be shown
        // once the find closed.
        QCOMPARE(f.entries().size(), 17);
        QCOMPARE(f.list()->currentIndex().data().toString(), u"新词 新的"_s);
    }

    void theImportButton_waitsForThePlanOfThePathTyped() {
        test::MainWindowFixture f;
        const QString list = f.folder.path() + u"/list.txt"_s;
        writeFile(list, u"新词→新替换\n"_s.toUtf8());
        ImportWordsDialog dialog(storeOf(f), f.messages, {});
        auto* field = dialog.findChild<QLineEdit*>(u"fileField"_s);
        auto* importButton = dialog.findChild<QPushButton*>(u"importButton"_s);
        QVERIFY(!importButton->autoDefault());  // Enter in the field never imports
        chooseFile(&dialog, list);
        QVERIFY(importButton->isEnabled());
        // Any edit after the plan was shown withdraws it. The button stays off until the field is
        // finished again.
        QTest::keyClick(field, Qt::Key_X);  // another path being typed
        QVERIFY(!importButton->isEnabled());
        QCOMPARE(f.entries().size(), 16);
    }

    void onAFilteredList_modifyAndDeleteActOnTheChosenEntry() {
        test::MainWindowFixture f;
        f.window->wordListPanel().showFind();
        findField(f)->setText(u"挫"_s);
        QCOMPARE(f.entries(), QStringList({u"挫折 困难"_s}));
        f.selectRow(0);
        whenDialogOpens<ModifyWordDialog>([](ModifyWordDialog* dialog) {
            QCOMPARE(dialog->wordField->text(), u"挫折"_s);
            dialog->replacementField->setText(u"困境"_s);
            dialog->modify();
        });
        f.window->wordListPanel().modifySelectedWord();
        QCOMPARE(f.entries(), QStringList({u"挫折 困境"_s}));
        f.selectRow(0);
        // The queued Yes answers the delete confirmation that deleteSelectedWord asks.
        f.messages.queueAnswer(Answer::Yes);
        f.window->wordListPanel().deleteSelectedWord();
        QCOMPARE(f.entries(), QStringList());
        // The count shows the whole library, 16 less the deleted one, while the filtered list is
        // empty.
        QCOMPARE(f.count(), u"15"_s);
        f.window->wordListPanel().closeFind();
        QVERIFY(!f.entries().contains(u"挫折 困境"_s));
        QCOMPARE(f.entries().size(), 15);
        QVERIFY(f.entries().contains(u"面对 面临"_s));
    }

    void theRightClickMenu_offersTheCommandsWithTheirShortcuts() {
        test::MainWindowFixture f;
        QStringList shown;
        // Emitting the signal below does not return while the menu is open. The zero-delay timer
        // fires inside the menu's own event loop, reads the items and closes the menu, which lets
        // the emit return.
        QTimer::singleShot(0, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            QVERIFY(menu);
            for (QAction* action : menu->actions())
                if (!action->isSeparator())
                    shown << action->text() + u' ' + action->shortcut().toString();
            menu->close();
        });
        // Emitting the list's signal directly opens the menu as a right click at (5, 5) would.
        f.list()->customContextMenuRequested(QPoint(5, 5));
        QCOMPARE(shown, QStringList({u"查找词条… Ctrl+F"_s, u"导入词库… Ctrl+Shift+I"_s,
                                     u"导出词库… Ctrl+Shift+E"_s, u"转换旧版词库… Ctrl+Shift+M"_s,
                                     u"保护词… Ctrl+Shift+P"_s}));
    }

    void import_showsThePlanFirst_thenWritesIt_andTheListFollows() {
        test::MainWindowFixture f;
        const QString list = f.folder.path() + u"/list.txt"_s;
        // The third line has no arrow and is listed as bad. The plan adds 2 entries and skips 1
        // line, so the store goes from 16 to 18.
        writeFile(list, u"新词→新替换\n面对→面向\n坏行\n第二→二\n"_s.toUtf8());
        // A row is chosen first so the test can see the reload after import clear the choice.
        f.selectRow(2);
        f.window->show();
        QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
        QString summary;
        bool importable = false;
        // The watch is kept so the test can check that the keyboard shortcut actually opened the
        // dialog.
        const auto watch = whenDialogOpens<ImportWordsDialog>([&](ImportWordsDialog* dialog) {
            chooseFile(dialog, list);
            summary = dialog->findChild<QLabel*>(u"summary"_s)->text();
            importable = dialog->findChild<QPushButton*>(u"importButton"_s)->isEnabled();
            QVERIFY(dialog->findChild<QPlainTextEdit*>(u"badLines"_s)
                        ->toPlainText()
                        .contains(u"第 3 行"_s));
            QCOMPARE(f.entries().size(), 16);  // nothing written yet
            dialog->import();
        });
        QTest::keyClick(f.window.get(), Qt::Key_I, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(watch->opened);
        QVERIFY2(summary.contains(u"将添加 2 个词条"_s) && summary.contains(u"跳过 1 行"_s),
                 qPrintable(summary));
        QVERIFY(importable);
        QCOMPARE(f.entries().size(), 18);
        // The last line of the file comes in as the last entry of the list.
        QCOMPARE(f.entries().last(), u"第二 二"_s);
        QCOMPARE(f.count(), u"18"_s);
        QVERIFY(f.list()->selectionModel()->selectedIndexes().isEmpty());  // reloaded: none chosen
        QVERIFY(f.lastMessages().last().contains(u"添加 2 个词条"_s));
    }

    void export_writesTheFile_orListsWhatTheChoiceCannotHold() {
        // The first pair's word holds a space, which the space-separated form cannot tell apart
        // from its separator. The second pair holds none. The library here holds only these two
        // rows.
        test::MainWindowFixture f({u"INSERT INTO contents VALUES ('两 个', '词'), ('甲', '乙')"_s});
        const QString out = f.folder.path() + u"/out.txt"_s;
        QString problems;
        whenDialogOpens<ExportWordsDialog>([&](ExportWordsDialog* dialog) {
            dialog->findChild<QLineEdit*>(u"fileField"_s)->setText(out);
            auto* form = dialog->findChild<QComboBox*>(u"formBox"_s);
            form->setCurrentIndex(form->findText(u"原词 替换词"_s));
            dialog->exportToFile();
            problems = dialog->findChild<QPlainTextEdit*>(u"problems"_s)->toPlainText();
            // The refused export leaves the dialog open and writes nothing, so the second form can
            // be tried.
            QVERIFY(dialog->isVisible());  // the user picks another form
            form->setCurrentIndex(form->findText(u"原词<Tab>替换词"_s));
            dialog->exportToFile();
        });
        f.window->wordListPanel().exportWords();
        QVERIFY2(problems.contains(u"第 1 行 两 个 → 词"_s), qPrintable(problems));
        QVERIFY(!problems.contains(u"甲"_s));
        // Both pairs reach the file once the tab-separated form is chosen.
        QCOMPARE(readFile(out), u"两 个\t词\n甲\t乙\n"_s.toUtf8());
    }

    void carryOver_bringsTheOldPairsKeywordsAndSwitches() {
        test::MainWindowFixture f;
        whenDialogOpens<CarryOverDialog>([&](CarryOverDialog* dialog) {
            chooseFile(dialog, test::legacyDataFile("edge-encoded.mdb"));
            QVERIFY(dialog->findChild<QLabel*>(u"summary"_s)->text().contains(u"27 个词条"_s));
            // Replace mode makes the library exactly the old file's 27 entries instead of adding
            // to the 16.
            dialog->findChild<QRadioButton*>(u"replace"_s)->setChecked(true);
            dialog->carryOver();
        });
        f.window->wordListPanel().carryOverOldLibrary();
        QCOMPARE(f.entries().size(), 27);
        // A word starting with a character outside the Basic Multilingual Plane comes across
        // intact.
        QVERIFY(f.entries().contains(u"𠮷野家 吉野家"_s));
        // The keyword field and the switches take the values stored in the old file.
        QCOMPARE(f.control<QLineEdit>("Text1")->text(), u"伪原创"_s);
        QCOMPARE(f.control<QLineEdit>("Text12")->text(), u"12.5"_s);
        QVERIFY(f.control<QCheckBox>("Check1")->isChecked());
    }

    // Enter leaves the file field (the import shows its plan) but never
    // presses a button: each of these buttons writes, or starts to.
    void enterInTheFileField_neverWrites_data() {
        QTest::addColumn<QString>("dialog");
        // One row per dialog whose file field could lead to a write.
        for (const char* name : {"import", "export", "carry-over", "batch"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void enterInTheFileField_neverWrites() {
        QFETCH(QString, dialog);
        test::MainWindowFixture f;
        const FileDialogCase shown = fileDialogCase(dialog, f);
        QVERIFY(shown.field->hasFocus());
        QTest::keyClick(shown.field, Qt::Key_Return);
        // Both the main Return key and the keypad Enter are tried, since either could trigger a
        // default button.
        QTest::keyClick(shown.field, Qt::Key_Enter, Qt::KeypadModifier);
        QVERIFY(shown.dialog->isVisible());
        QVERIFY(!shown.wrote());
        QVERIFY(f.lastMessages().isEmpty());
        // For import, Enter did finish the field: the plan was read and the button is ready, yet
        // not pressed.
        if (dialog == u"import")
            QVERIFY(shown.dialog->findChild<QPushButton*>(u"importButton"_s)->isEnabled());
    }

    void enterInTheProtectedWordField_addsTheWord_andTheDialogStaysForTheNext() {
        test::MainWindowFixture f;
        AppContext context{f.folder.path(), &f.messages, &f.random};
        ProtectedWordsDialog dialog(storeOf(f), context, {});
        QVERIFY(shownActive(&dialog));
        auto* field = dialog.findChild<QLineEdit*>(u"newWord"_s);
        field->setFocus();
        for (const QString& word : {u"品牌"_s, u"关键词"_s}) {
            field->insert(word);  // typed: QTest types Latin-1 only
            QTest::keyClick(field, Qt::Key_Return);
            QVERIFY(dialog.isVisible());
            // The field is emptied after each add, ready for the next word.
            QVERIFY(field->text().isEmpty());
            QCOMPARE(QApplication::focusWidget(), field);
        }
        // Both words are kept, in the order they were added.
        QCOMPARE(storeOf(f).protectedWords(), (QStringList{u"品牌"_s, u"关键词"_s}));
    }

    // However the name came into the field, a file already there is only
    // replaced after 是, asked once.
    void export_replacesAFileTypedInTheField_onlyAfterYes_data() {
        // Whether the path came through the browse button or was typed.
        QTest::addColumn<bool>("browsed");
        QTest::addColumn<Answer>("answer");
        // Whether the user's file is expected to be overwritten.
        QTest::addColumn<bool>("replaced");
        QTest::newRow("typed, 否") << false << Answer::No << false;
        QTest::newRow("typed, 是") << false << Answer::Yes << true;
        QTest::newRow("through 浏览…, 否") << true << Answer::No << false;
    }
    void export_replacesAFileTypedInTheField_onlyAfterYes() {
        QFETCH(bool, browsed);
        QFETCH(Answer, answer);
        QFETCH(bool, replaced);
        test::MainWindowFixture f;
        const QString out = f.folder.path() + u"/out.txt"_s;
        writeFile(out, "the user's own file");
        // The file question always answers with the existing file, so browsing lands on the same
        // path as typing.
        ExportWordsDialog dialog(storeOf(f), f.messages, [&](const FileQuestion&) { return out; });
        if (browsed)
            dialog.findChild<QPushButton*>(u"browseButton"_s)->click();
        else
            dialog.findChild<QLineEdit*>(u"fileField"_s)->setText(out);
        f.messages.queueAnswer(answer);
        dialog.exportToFile();
        // The first message is the overwrite question, asked with the full path in every row.
        QCOMPARE(f.messages.shown().front().text, u"文件 %1 已经存在，要替换它吗？"_s.arg(out));
        QCOMPARE(readFile(out) != "the user's own file", replaced);
        // After Yes, a second message follows the question; after No, the question is the only
        // one.
        QCOMPARE(f.messages.shown().size(), size_t(replaced ? 2 : 1));
    }

    void saveBadLines_waitsForBadLines_andSavesThemBesideTheFileRead() {
        test::MainWindowFixture f;
        const QString list = f.folder.path() + u"/我的词库.txt"_s;
        writeFile(list, u"甲→乙\n坏行\n丙→\n"_s.toUtf8());
        const QString clean = f.folder.path() + u"/clean.txt"_s;
        writeFile(clean, u"甲→乙\n"_s.toUtf8());
        std::vector<FileQuestion> asked;
        // The chooser records each question and accepts its suggested path unchanged.
        ImportWordsDialog dialog(storeOf(f), f.messages, [&](const FileQuestion& question) {
            asked.push_back(question);
            return question.suggested;
        });
        auto* save = dialog.findChild<QPushButton*>(u"saveBadLinesButton"_s);
        QVERIFY(!save->isEnabled());  // nothing read yet
        chooseFile(&dialog, clean);
        // A file read with no bad lines leaves nothing to save, so the button stays off.
        QVERIFY(!save->isEnabled());  // nothing to save
        chooseFile(&dialog, list);
        QVERIFY(save->isEnabled());
        save->click();
        // The suggestion sits beside the file read, with "-问题行" added to its base name.
        const QString saved = f.folder.path() + u"/我的词库-问题行.txt"_s;
        QCOMPARE(asked.back().suggested, saved);
        QVERIFY2(readFile(saved).contains(u"第 2 行"_s.toUtf8()) &&
                     readFile(saved).contains(u"第 3 行"_s.toUtf8()),
                 readFile(saved).constData());
        QCOMPARE(f.lastMessages().last(), u"已保存到 %1。"_s.arg(saved));
        QTest::keyClick(dialog.findChild<QLineEdit*>(u"fileField"_s), Qt::Key_X);
        // Typing in the field withdraws the plan, and its bad lines with it.
        QVERIFY(!save->isEnabled());  // the plan shown is gone
    }

    void theCarryOverButton_isReadyAsThePathIsTyped() {
        test::MainWindowFixture f;
        CarryOverDialog dialog(storeOf(f), f.messages, {});
        QVERIFY(shownActive(&dialog));
        auto* field = dialog.findChild<QLineEdit*>(u"fileField"_s);
        auto* button = dialog.findChild<QPushButton*>(u"carryOverButton"_s);
        field->setFocus();
        const QString old = test::legacyDataFile("edge-encoded.mdb");
        // All but the last character: the path does not yet name the old file, so the button stays
        // off.
        QTest::keyClicks(field, old.chopped(1));
        QVERIFY(!button->isEnabled());
        QTest::keyClicks(field, old.right(1));
        QVERIFY(field->hasFocus());
        // The button is ready while focus is still in the field, with no need to leave it as
        // import does.
        QVERIFY(button->isEnabled());
        QVERIFY(dialog.findChild<QLabel*>(u"summary"_s)->text().contains(u"27 个词条"_s));
        QTest::keyClick(field, Qt::Key_Backspace);
        // Removing a character makes the path name no file again.
        QVERIFY(!button->isEnabled());
    }

    void carryOver_saysHowManyPairsCameAcross_data() {
        QTest::addColumn<bool>("replace");
        QTest::addColumn<QString>("said");
        QTest::addColumn<int>("entries");
        QTest::newRow("added")
            << false
            << u"转换完成：旧词库的 27 个词条中，添加了 10 个，跳过了 17 个已有的原词。"
               u"关键词和三个选项也已改为旧词库中的设置。"_s
            << 16 + 10;
        QTest::newRow("in place of all")
            << true
            << u"转换完成：词库现在是旧词库的 27 个词条（原有的词条"
               u"已被替换）。关键词和三个选项也已改为旧词库中的设置。"_s
            << 27;
    }
    void carryOver_saysHowManyPairsCameAcross() {
        QFETCH(bool, replace);
        QFETCH(QString, said);
        QFETCH(int, entries);
        test::MainWindowFixture f;
        whenDialogOpens<CarryOverDialog>([&](CarryOverDialog* dialog) {
            chooseFile(dialog, test::legacyDataFile("edge-encoded.mdb"));
            dialog->findChild<QRadioButton*>(u"replace"_s)->setChecked(replace);
            dialog->carryOver();
        });
        f.window->wordListPanel().carryOverOldLibrary();
        QCOMPARE(f.lastMessages().last(), said);
        QCOMPARE(f.entries().size(), entries);
    }

    // 浏览… asks the window's file question, from what the field holds.
    void browse_asksFromTheFieldsPath_andTakesTheAnswer() {
        test::MainWindowFixture f;
        const QString list = f.folder.path() + u"/list.txt"_s;
        writeFile(list, u"新词→新替换\n"_s.toUtf8());
        std::vector<FileQuestion> asked;
        ImportWordsDialog dialog(storeOf(f), f.messages, [&](const FileQuestion& question) {
            asked.push_back(question);
            return list;
        });
        // The field holds a folder, not a file, before browsing.
        dialog.findChild<QLineEdit*>(u"fileField"_s)->setText(f.folder.path());
        dialog.findChild<QPushButton*>(u"browseButton"_s)->click();
        QCOMPARE(asked.size(), size_t(1));
        QCOMPARE(asked[0].kind, FileQuestion::Kind::Open);
        // The question starts from whatever the field holds.
        QCOMPARE(asked[0].suggested, f.folder.path());
        QCOMPARE(dialog.path(), list);
        // Taking the answer reads the file and shows its plan, so import is ready without the
        // field being finished.
        QVERIFY(dialog.findChild<QPushButton*>(u"importButton"_s)->isEnabled());
    }
};

// Builds the Qt application and runs every private slot in turn. The moc include is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestWordLibraryWindow)
#include "TestWordLibraryWindow.moc"
