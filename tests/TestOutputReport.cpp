/*
 * Drives the whole main window through MainWindowFixture to check what a rewrite by the Command2
 * button shows around the output editor RichTextBox2: the figures label rewriteReport, the
 * coloured stretches, the tooltip and right-click entries for a replacement, the 按词替换 option,
 * protected words and a damaged compiled library. The helpers read colour ranges off the first
 * paragraph's layout, find a viewport point over a character, and read or choose from a context
 * menu from a zero-delay timer that runs while the menu is open. Several tests reopen the window
 * or open the store to see that a choice was kept in the database.
 */
#include "DialogWatch.h"
#include "ForgedImage.h"
#include "MainWindowFixture.h"
#include "settings/Preferences.h"
#include "shell/DemoTexts.h"
#include "shell/OutputPane.h"
#include "shell/ProtectedWordsDialog.h"
#include "shell/ReplacementHighlighter.h"
#include "shell/WordDialogs.h"

#include <QAction>
#include <QHelpEvent>
#include <QListWidget>
#include <QMenu>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextLayout>
#include <QToolTip>

using namespace zv;
using namespace Qt::StringLiterals;

namespace {

// The figures expected for the demo article with the stored library; every test that rewrites the
// demo compares the label to it word for word.
const QString kDemoReport = u"替换 19 处（16 个词条），改写率 43.8%，插入关键词 0 个"_s;

// The coloured stretches of the output editor's first paragraph.
QList<std::pair<int, int>> colouredInFirstLine(test::MainWindowFixture& f) {
    QCoreApplication::processEvents();  // the colours come on the next turn
    QList<std::pair<int, int>> stretches;
    const QTextBlock first = f.control<QPlainTextEdit>("RichTextBox2")->document()->firstBlock();
    // Each FormatRange of the block's layout is one coloured stretch, kept as (start, length) in
    // positions of the paragraph.
    for (const QTextLayout::FormatRange& range : first.layout()->formats())
        stretches << std::pair{range.start, range.length};
    return stretches;
}

// A point of the output editor's viewport over the character at a position
// of its first paragraph.
QPoint overCharacter(test::MainWindowFixture& f, int position) {
    auto* editor = f.control<QPlainTextEdit>("RichTextBox2");
    QTextCursor cursor(editor->document());
    cursor.setPosition(position);
    // cursorRect gives a thin rectangle at the left edge of the character; 4 pixels to the right
    // lands inside it rather than on the border with the character before, and the vertical centre
    // keeps the point on that line.
    const QRect before = editor->cursorRect(cursor);
    return {before.x() + 4, before.center().y()};
}

// The texts of an editor's right-click menu at a point (the output
// editor's unless named), choosing the one that starts with `trigger`.
QStringList outputMenuAt(test::MainWindowFixture& f, QPoint at, const QString& trigger = QString(),
                         const char* editor = "RichTextBox2") {
    QStringList shown;
    // The timer runs once an event loop turns, which has to be while the menu is open; it lists
    // the menu, closes it and may trigger one entry.
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        // A failing QVERIFY here leaves only the lambda; the failure is recorded, and the caller
        // gets back an empty list.
        QVERIFY(menu);
        QAction* chosen = nullptr;
        for (QAction* action : menu->actions()) {
            if (action->isSeparator())
                continue;
            shown << action->text();
            // With an empty trigger nothing is chosen and the menu is only read; if several texts
            // start with the trigger, the last one wins.
            if (!trigger.isEmpty() && action->text().startsWith(trigger))
                chosen = action;
        }
        // The menu is closed before the chosen action fires, so its handler runs with no popup
        // open, as after a real click.
        menu->close();
        if (chosen)
            chosen->trigger();
    });
    f.control<QPlainTextEdit>(editor)->customContextMenuRequested(at);
    // shown is filled by the timer callback and holds texts only if that callback ran before this
    // return.
    return shown;
}

// The first action of the window whose text is exactly `text`, or nullptr; callers check it with
// QVERIFY or use it directly.
QAction* windowAction(const QWidget* window, const QString& text) {
    for (QAction* action : window->actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

// The figures line with 按词替换 on: the plain report, then a clause with the count of skipped
// replacements, which [1-9]\d* keeps at one or more; ^ and $ make the pattern cover the whole
// line.
const QRegularExpression kByWordsReport(
    u"^替换 \\d+ 处（\\d+ 个词条），改写率 [\\d.]+%，插入关键词 0 个"
    u"；按词替换：跳过 [1-9]\\d* 处会拆开词语的替换$"_s);

}  // namespace

class TestOutputReport : public QObject {
    Q_OBJECT

private slots:
    void aGeneration_colorsWhatItPutIn_andSaysHowMuch() {
        test::MainWindowFixture f;
        f.click("Command2");
        QCOMPARE(f.control<QLabel>("rewriteReport")->text(), kDemoReport);
        // 面临困难 | 打败困难 | 失利 | 起点 | 出发点 in 面临困难时，用勇气去打败困难这是失利的起点…
        // (neighbours of one colour show as one stretch)
        const QList<std::pair<int, int>> expected{{0, 4}, {10, 4}, {16, 2}, {19, 2}, {29, 3}};
        // Pairs are (start, length) in the first paragraph, in order.
        QCOMPARE(colouredInFirstLine(f), expected);
        QCOMPARE(f.output(), shell::demoOutput());  // the text itself is unchanged
    }

    // A compiled library that is wrong but signed, read at the start: the
    // rewrite that meets the damage is done again with the library
    // compiled afresh, and the user sees only the right output.
    void aForgedCompiledLibrary_givesTheRightOutput_compiledAfresh() {
        test::MainWindowFixture f;
        f.click("Command2");  // the compiled file is written by now
        // The compiled library sits beside the database, at its path with ".compiled" appended.
        const QString compiled = f.folder.databasePath() + u".compiled"_s;
        // The good bytes are kept so that the end of the test can check the file was rewritten to
        // exactly them.
        const QByteArray good = test::readFile(compiled);
        test::writeFile(compiled, test::withEveryRowsWordOutOfRange(good));
        // The new window reads the damaged file when it opens; an empty message list below means
        // the recompile happened without telling the user.
        f.openWindow();
        f.click("Command2");
        QCOMPARE(f.output(), shell::demoOutput());
        QCOMPARE(f.control<QLabel>("rewriteReport")->text(), kDemoReport);
        QCOMPARE(f.lastMessages(), QStringList());
        QCOMPARE(test::readFile(compiled), good);
    }

    void theReportLine_sitsInTheFreeSpaceRightOfItsLabel() {
        test::MainWindowFixture f;
        auto* report = f.control<QLabel>("rewriteReport");
        const QRect place = report->geometry();
        // The label must start right of Label2 and overlap no visible direct child of the window,
        // RichTextBox1 being the one child left out of the overlap check.
        QVERIFY(place.left() > f.control<QLabel>("Label2")->geometry().right());
        for (QWidget* other : f.window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (other != report && other->isVisible() && other->objectName() != u"RichTextBox1")
                QVERIFY2(!other->geometry().intersects(place), qPrintable(other->objectName()));
    }

    void theColours_goWithAnEdit_andTheChoiceToShowThem_isRemembered() {
        test::MainWindowFixture f;
        {
            f.click("Command2");
            QVERIFY(!colouredInFirstLine(f).isEmpty());
            QAction* toggle = nullptr;
            for (QAction* action : f.window->actions())
                if (action->text() == u"标出替换和关键词"_s)
                    toggle = action;
            QVERIFY(toggle && toggle->isChecked());
            QCOMPARE(toggle->shortcut(), QKeySequence(u"Ctrl+Shift+H"_s));
            toggle->trigger();
            QVERIFY(colouredInFirstLine(f).isEmpty());
            toggle->trigger();
            QVERIFY(!colouredInFirstLine(f).isEmpty());
            // One typed character takes every colour away, while the figures label stays as it
            // was.
            f.control<QPlainTextEdit>("RichTextBox2")->insertPlainText(u"x"_s);
            QVERIFY(colouredInFirstLine(f).isEmpty());
            QCOMPARE(f.control<QLabel>("rewriteReport")->text(), kDemoReport);
            toggle->trigger();  // off, and so it stays
        }
        // Reading the store directly shows that the off state was written before the window is
        // reopened.
        QVERIFY(!settings::storedHighlight(*store::Store::open(f.folder.databasePath())));
        const auto again = f.reopen();
        for (QAction* action : again->actions())
            if (action->text() == u"标出替换和关键词"_s)
                QVERIFY(!action->isChecked());
        // The reopened window's highlighter starts hidden, matching its unchecked action.
        QVERIFY(!again->outputPane().highlighter().visible());
    }

    // 按词替换: off at first, chosen in either editor's menu, remembered for
    // the next start, and what it left alone said in the line of figures.
    void rewritingByWords_isChosenInTheMenus_andReported() {
        test::MainWindowFixture f;
        QAction* byWords = windowAction(f.window.get(), u"按词替换"_s);
        QVERIFY(byWords && byWords->isCheckable() && !byWords->isChecked());
        QCOMPARE(byWords->shortcut(), QKeySequence(u"Ctrl+Shift+W"_s));
        // With no point and no trigger this only reads the output editor's menu.
        QVERIFY(outputMenuAt(f, {}).contains(u"按词替换"_s));
        // Choosing it from the source editor RichTextBox1 shows both menus carry the same window
        // action.
        outputMenuAt(f, {}, u"按词替换"_s, "RichTextBox1");
        QVERIFY(byWords->isChecked());
        f.click("Command2");
        const QString line = f.control<QLabel>("rewriteReport")->text();
        QVERIFY2(kByWordsReport.match(line).hasMatch(), qPrintable(line));
        // Leaving occurrences inside words alone changes the demo's output, so it must differ from
        // the plain one.
        QVERIFY(f.output() != shell::demoOutput());
        QCOMPARE(f.lastMessages(), QStringList());
        const auto again = f.reopen();
        QVERIFY(windowAction(again.get(), u"按词替换"_s)->isChecked());
        // byWords is still the first window's action, so this turns the option off for f.window,
        // not for the reopened one.
        byWords->trigger();  // off again: the plain way's output and line
        f.click("Command2");
        QCOMPARE(f.output(), shell::demoOutput());
        QCOMPARE(f.control<QLabel>("rewriteReport")->text(), kDemoReport);
    }

    void rewritingByWords_withoutItsDictionary_saysSo_andLeavesTheOutput() {
        test::MainWindowFixture f;
        // Pointing segmentFolder at a missing folder leaves by-words rewriting without its
        // dictionary.
        f.openWindow([](shell::AppContext& context) { context.segmentFolder = u"/nonexistent"_s; });
        windowAction(f.window.get(), u"按词替换"_s)->trigger();
        f.setSource(u"未本地化许可证"_s);
        const QString before = f.output();
        f.click("Command2");
        // The rewrite is refused: the output is untouched and exactly one message names the
        // failure and the dictionary path, segmentFolder followed by /data/segment.dict.
        QCOMPARE(f.output(), before);
        QCOMPARE(f.lastMessages().size(), 1);
        QVERIFY2(f.lastMessages().first().contains(u"无法按词替换"_s),
                 qPrintable(f.lastMessages().first()));
        QVERIFY(f.lastMessages().first().contains(u"/nonexistent/data/segment.dict"_s));
    }

    void theHtmlView_isNotColoured_butReported() {
        test::MainWindowFixture f;
        f.click("Command1");  // to HTML
        f.click("Command2");
        // The HTML view gets no colours, yet the same figures as the text view.
        QVERIFY(colouredInFirstLine(f).isEmpty());
        QCOMPARE(f.control<QLabel>("rewriteReport")->text(), kDemoReport);
    }

    void hovering_aReplacement_showsItsPair() {
        test::MainWindowFixture f;
        f.window->show();
        f.click("Command2");
        QCoreApplication::processEvents();
        auto* viewport = f.control<QPlainTextEdit>("RichTextBox2")->viewport();
        const QPoint plain = overCharacter(f, 4);  // 时
        QHelpEvent elsewhere(QEvent::ToolTip, plain, viewport->mapToGlobal(plain));
        QApplication::sendEvent(viewport, &elsewhere);
        // Over a character no generation put in, a tooltip request shows nothing.
        QVERIFY(!QToolTip::isVisible());
        const QPoint at = overCharacter(f, 31);  // in 出发点, which replaced 起点
        QHelpEvent hover(QEvent::ToolTip, at, viewport->mapToGlobal(at));
        QApplication::sendEvent(viewport, &hover);
        QVERIFY(QToolTip::isVisible());
        // The tooltip pairs the library's word with its replacement, written original →
        // replacement.
        QVERIFY2(QToolTip::text().contains(u"起点 → 出发点"_s), qPrintable(QToolTip::text()));
    }

    void notReplacingAWordAgain_protectsIt() {
        test::MainWindowFixture f;
        f.click("Command2");
        // Position 0 is inside 面临, which replaced 面对; the menu offers to edit that entry and to
        // protect the original, and the protect entry is chosen.
        const QStringList menu = outputMenuAt(f, overCharacter(f, 0), u"不再替换此词"_s);
        QVERIFY(menu.contains(u"修改此词条（面对 → 面临）…"_s));
        QVERIFY(menu.contains(u"不再替换此词（“面对”）"_s));
        QCOMPARE(store::Store::open(f.folder.databasePath())->protectedWords(),
                 QStringList{u"面对"_s});
        // Protecting a word also updates the figures line, which then mentions it.
        QVERIFY(f.control<QLabel>("rewriteReport")->text().contains(u"面对"_s));
        f.click("Command2");
        // The second rewrite keeps 面对 as it is, so 面临 appears nowhere.
        QVERIFY(f.output().startsWith(u"面对困难时"_s));
        QVERIFY(!f.output().contains(u"面临"_s));
        // Beside plain text, the menu has no pair to offer.
        QVERIFY(!outputMenuAt(f, overCharacter(f, 4)).contains(u"不再替换此词"_s));
    }

    // 甲 became 乙, and 乙丙 then 丁: the stretch stands for 甲丙 of the
    // article, and that is what must stay, not 乙丙, which it never held.
    void notReplacingAgain_aStretchRewrittenTwice_protectsTheArticlesText() {
        test::MainWindowFixture f;
        // The library is replaced by two rows so that the second row matches text the first one
        // produced: 甲丙 becomes 乙丙, then 丁.
        test::executeSql(f.folder.databasePath(),
                         {u"DELETE FROM contents"_s,
                          u"INSERT INTO contents (ConText, contentkey) VALUES ('甲', '乙')"_s,
                          u"INSERT INTO contents (ConText, contentkey) VALUES ('乙丙', '丁')"_s});
        f.setSource(u"甲丙"_s);
        f.click("Command2");
        QCOMPARE(f.output(), u"丁"_s);
        const QStringList menu = outputMenuAt(f, overCharacter(f, 0), u"不再替换此词"_s);
        QVERIFY(menu.contains(u"不再替换此词（“甲丙”）"_s));
        QCOMPARE(store::Store::open(f.folder.databasePath())->protectedWords(),
                 QStringList{u"甲丙"_s});
        f.click("Command2");
        // With 甲丙 protected, the next rewrite leaves the article as it was.
        QCOMPARE(f.output(), u"甲丙"_s);
    }

    void modifyingThePair_opensItsDialog_withTheEntrySelected() {
        test::MainWindowFixture f;
        f.click("Command2");
        QString word;
        const auto watch =
            test::whenDialogOpens<shell::ModifyWordDialog>([&](shell::ModifyWordDialog* dialog) {
                word = dialog->findChild<QLineEdit*>(u"Text1"_s)->text();
            });
        // Position 2 lies in the replacement of 挫折; choosing 修改此词条 opens the dialog on that entry.
        outputMenuAt(f, overCharacter(f, 2), u"修改此词条"_s);
        // QTRY_VERIFY keeps processing events until the watcher reports the dialog closed.
        QTRY_VERIFY(watch->finished);
        QVERIFY(watch->opened);
        QCOMPARE(word, u"挫折"_s);
        // The library list is left with the pair's row, row 1, selected.
        QCOMPARE(f.currentRow(), 1);
    }

    // The user's brand and the keywords of the settings panel, protected
    // from the dialog: rewriting leaves them whole.
    void theBrandAndTheKeywords_protected_stayWhole() {
        test::MainWindowFixture f;
        f.control<QLineEdit>("Text1")->setText(u"面对挫折"_s);
        f.setSource(u"面对挫折吧，战胜挫折，面对失败"_s);
        const auto watch = test::whenDialogOpens<shell::ProtectedWordsDialog>(
            [](shell::ProtectedWordsDialog* dialog) {
                dialog->findChild<QLineEdit*>(u"newWord"_s)->setText(u"战胜"_s);
                dialog->addTyped();
                dialog->addSettingsKeywords();
                dialog->addSettingsKeywords();  // already there: nothing twice
                auto* list = dialog->findChild<QListWidget*>(u"protectedWords"_s);
                // Two entries: the typed 战胜 and what addSettingsKeywords brought; the second call
                // added nothing.
                QCOMPARE(list->count(), 2);
            });
        f.window->showProtectedWords();
        QVERIFY(watch->opened);
        f.click("Command2");
        // 面对挫折吧 stays whole, 战胜挫折 keeps 战胜 and only 挫折 becomes 困难, while the unprotected 面对失败
        // becomes 面临失利.
        QCOMPARE(f.output(), u"面对挫折吧，战胜困难，面临失利"_s);
    }

    void theProtectedWordsDialog_removesAndImports() {
        test::MainWindowFixture f;
        const QString list = f.folder.path() + u"/保护词.txt"_s;
        QFile file(list);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // A byte order mark, CRLF and LF endings, a word padded with spaces, an empty line and a
        // repeated word: the import is expected to trim, skip the blank and drop the repeat,
        // adding two words.
        file.write(
            "\xef\xbb\xbf"
            "品牌\r\n  关键词 \r\n\r\n品牌\n");
        file.close();
        auto store = store::Store::open(f.folder.databasePath());
        store->addProtectedWords({u"旧词"_s});
        // A context built by hand whose chooseFile always answers the list's path, so importFile
        // opens no real file dialog.
        shell::AppContext context{f.folder.path(), &f.messages, &f.random};
        context.chooseFile = [&](const shell::FileQuestion&) { return list; };
        shell::ProtectedWordsDialog dialog(*store, context, {});
        auto* words = dialog.findChild<QListWidget*>(u"protectedWords"_s);
        // Only 旧词 is stored at first; removing it empties the list, which is why the status counts
        // 0 words already there.
        QCOMPARE(words->count(), 1);
        words->item(0)->setSelected(true);
        dialog.removeSelected();
        QCOMPARE(words->count(), 0);
        dialog.importFile();
        QCOMPARE(dialog.findChild<QLabel*>(u"status"_s)->text(),
                 u"添加了 2 个保护词（0 个原来就有）。"_s);
        // The stored words keep the order of the file.
        QCOMPARE(store->protectedWords(), (QStringList{u"品牌"_s, u"关键词"_s}));
    }
};

QTEST_MAIN(TestOutputReport)
#include "TestOutputReport.moc"
