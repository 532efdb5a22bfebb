// The word library at real size in the window: find, the right-click menu,
// import, export and carry-over dialogs.
#include "DialogWatch.h"
#include "MainWindowFixture.h"
#include "shell/CarryOverDialog.h"
#include "shell/ExportWordsDialog.h"
#include "shell/ImportWordsDialog.h"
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

QLineEdit* findField(test::MainWindowFixture& f) {
    return f.control<QLineEdit>("findField");
}

// Sets a dialog's file field as the user would: typed, then left.
void chooseFile(QDialog* dialog, const QString& path) {
    auto* field = dialog->findChild<QLineEdit*>(u"fileField"_s);
    field->setText(path);
    emit field->editingFinished();
}

}  // namespace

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
        QCOMPARE(f.entries(), QStringList({u"起点 出发点"_s, u"终点 起点"_s}));
        QTest::keyClick(findField(f), Qt::Key_Down);
        f.selectRow(1);
        QTest::keyClick(findField(f), Qt::Key_Escape);
        QVERIFY(findField(f)->isHidden());
        QCOMPARE(f.entries().size(), 16);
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
        QCOMPARE(f.list()->currentIndex().data().toString(), u"挫折 困难"_s);
    }

    void addingOnAFilteredList_showsTheNewEntry_andClosesTheFind() {
        test::MainWindowFixture f;
        f.window->wordListPanel().showFind();
        findField(f)->setText(u"挫"_s);
        whenDialogOpens<AddWordDialog>([](AddWordDialog* dialog) {
            dialog->wordField->setText(u"新词"_s);
            dialog->replacementField->setText(u"新的"_s);
            dialog->add();
        });
        f.window->wordListPanel().addWord();
        QVERIFY(findField(f)->isHidden());
        QCOMPARE(f.entries().size(), 17);
        QCOMPARE(f.list()->currentIndex().data().toString(), u"新词 新的"_s);
    }

    void theImportButton_waitsForThePlanOfThePathTyped() {
        test::MainWindowFixture f;
        const QString list = f.folder.path() + u"/list.txt"_s;
        writeFile(list, u"新词→新替换\n"_s.toUtf8());
        ImportWordsDialog dialog(*const_cast<store::WordLibrary*>(f.window->connection()),
                                 f.messages);
        auto* field = dialog.findChild<QLineEdit*>(u"fileField"_s);
        auto* importButton = dialog.findChild<QPushButton*>(u"importButton"_s);
        QVERIFY(!importButton->autoDefault());  // Enter in the field never imports
        chooseFile(&dialog, list);
        QVERIFY(importButton->isEnabled());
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
        f.messages.queueAnswer(Answer::Yes);
        f.window->wordListPanel().deleteSelectedWord();
        QCOMPARE(f.entries(), QStringList());
        QCOMPARE(f.count(), u"15"_s);
        f.window->wordListPanel().closeFind();
        QVERIFY(!f.entries().contains(u"挫折 困境"_s));
        QCOMPARE(f.entries().size(), 15);
        QVERIFY(f.entries().contains(u"面对 面临"_s));
    }

    void theRightClickMenu_offersTheCommandsWithTheirShortcuts() {
        test::MainWindowFixture f;
        QStringList shown;
        QTimer::singleShot(0, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            QVERIFY(menu);
            for (QAction* action : menu->actions())
                if (!action->isSeparator())
                    shown << action->text() + u' ' + action->shortcut().toString();
            menu->close();
        });
        f.list()->customContextMenuRequested(QPoint(5, 5));
        QCOMPARE(shown, QStringList({u"查找词条… Ctrl+F"_s, u"导入词库… Ctrl+Shift+I"_s,
                                     u"导出词库… Ctrl+Shift+E"_s, u"转换旧版词库… Ctrl+Shift+M"_s,
                                     u"保护词… Ctrl+Shift+P"_s}));
    }

    void import_showsThePlanFirst_thenWritesIt_andTheListFollows() {
        test::MainWindowFixture f;
        const QString list = f.folder.path() + u"/list.txt"_s;
        writeFile(list, u"新词→新替换\n面对→面向\n坏行\n第二→二\n"_s.toUtf8());
        f.selectRow(2);
        f.window->show();
        QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
        QString summary;
        bool importable = false;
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
        QCOMPARE(f.entries().last(), u"第二 二"_s);
        QCOMPARE(f.count(), u"18"_s);
        QVERIFY(f.list()->selectionModel()->selectedIndexes().isEmpty());  // reloaded: none chosen
        QVERIFY(f.lastMessages().last().contains(u"添加 2 个词条"_s));
    }

    void export_writesTheFile_orListsWhatTheChoiceCannotHold() {
        test::MainWindowFixture f({u"INSERT INTO contents VALUES ('两 个', '词'), ('甲', '乙')"_s});
        const QString out = f.folder.path() + u"/out.txt"_s;
        QString problems;
        whenDialogOpens<ExportWordsDialog>([&](ExportWordsDialog* dialog) {
            dialog->findChild<QLineEdit*>(u"fileField"_s)->setText(out);
            auto* form = dialog->findChild<QComboBox*>(u"formBox"_s);
            form->setCurrentIndex(form->findText(u"原词 替换词"_s));
            dialog->exportToFile();
            problems = dialog->findChild<QPlainTextEdit*>(u"problems"_s)->toPlainText();
            QVERIFY(dialog->isVisible());  // the user picks another form
            form->setCurrentIndex(form->findText(u"原词<Tab>替换词"_s));
            dialog->exportToFile();
        });
        f.window->wordListPanel().exportWords();
        QVERIFY2(problems.contains(u"第 1 行 两 个 → 词"_s), qPrintable(problems));
        QVERIFY(!problems.contains(u"甲"_s));
        QCOMPARE(readFile(out), u"两 个\t词\n甲\t乙\n"_s.toUtf8());
    }

    void carryOver_bringsTheOldPairsKeywordsAndSwitches() {
        test::MainWindowFixture f;
        whenDialogOpens<CarryOverDialog>([&](CarryOverDialog* dialog) {
            chooseFile(dialog, test::legacyDataFile("edge-encoded.mdb"));
            QVERIFY(dialog->findChild<QLabel*>(u"summary"_s)->text().contains(u"27 个词条"_s));
            dialog->findChild<QRadioButton*>(u"replace"_s)->setChecked(true);
            dialog->carryOver();
        });
        f.window->wordListPanel().carryOverOldLibrary();
        QCOMPARE(f.entries().size(), 27);
        QVERIFY(f.entries().contains(u"𠮷野家 吉野家"_s));
        QCOMPARE(f.control<QLineEdit>("Text1")->text(), u"伪原创"_s);
        QCOMPARE(f.control<QLineEdit>("Text12")->text(), u"12.5"_s);
        QVERIFY(f.control<QCheckBox>("Check1")->isChecked());
    }
};

QTEST_MAIN(TestWordLibraryWindow)
#include "TestWordLibraryWindow.moc"
