// The settings panel: the frequency field, the save button and the slide.
#include "MainWindowFixture.h"
#include "PartFixture.h"
#include "settings/Frequency.h"
#include "shell/SettingsPanel.h"
#include "store/Store.h"

#include <QCheckBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>

using namespace zv;
using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(zv::Answer)

namespace {

// The ten keyword and link fields in save order; pairs (Text1, Text2), (Text3, Text5) and so on
// fill the keyword and link of key rows 1 to 5, as the save test shows with Text11 landing in row
// 5's link.
const char* const kKeywordFields[] = {"Text1", "Text2", "Text3", "Text5",  "Text6",
                                      "Text7", "Text8", "Text9", "Text10", "Text11"};
// Every settings-panel control that the slide shows when it finishes and hides as soon as the
// editor starts back.
const char* const kPanel[] = {"Check1",  "Check2",  "Check3",  "Command9", "Frame1",  "Label1",
                              "Label11", "Label12", "Label13", "Label14",  "Label15", "Label16",
                              "Label17", "Label18", "Label19", "Label20",  "Label21", "Text1",
                              "Text2",   "Text3",   "Text5",   "Text6",    "Text7",   "Text8",
                              "Text9",   "Text10",  "Text11",  "Text12"};

// Looks up one of the window's timers by object name.
QTimer* timer(test::MainWindowFixture& f, const char* name) {
    return f.control<QTimer>(name);
}

// Runs the slide timer's ticks as the event loop would, counting them.
int runSlide(test::MainWindowFixture& f, const char* name, void (shell::SettingsPanel::*tick)()) {
    // The loop stops when the timer becomes inactive; the 1000-tick bound makes a timer that never
    // stops fail the count instead of hanging the test.
    int ticks = 0;
    while (timer(f, name)->isActive() && ticks < 1000) {
        (f.window->settingsPanel().*tick)();
        ++ticks;
    }
    return ticks;
}

// Shows the window and waits for it to be exposed when needed, because tab rectangles and mouse
// clicks need a laid-out, visible bar; then left-clicks the centre of the chosen tab.
void clickTab(test::MainWindowFixture& f, int index) {
    if (!f.window->isVisible()) {
        f.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    }
    QTabBar* bar = f.control<QTabWidget>("TabStrip1")->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
}

}  // namespace

class TestSettingsPanel : public QObject {
    Q_OBJECT

private slots:
    // Each row pairs typed text with the text the field must show: empty, non-numeric and below-1
    // values become 1, the leading number of mixed text is kept, output has at most 15 significant
    // digits, and values beyond the largest double are clamped to it.
    void frequency_isNormalizedOnEveryChange_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("empty") << QString() << u"1"_s;
        QTest::newRow("0") << u"0"_s << u"1"_s;
        QTest::newRow("0.5") << u"0.5"_s << u"1"_s;
        QTest::newRow("-3") << u"-3"_s << u"1"_s;
        QTest::newRow("007") << u"007"_s << u"7"_s;
        QTest::newRow("2.50") << u"2.50"_s << u"2.5"_s;
        QTest::newRow("12abc") << u"12abc"_s << u"12"_s;
        QTest::newRow("a point at the end goes") << u"2."_s << u"2"_s;
        QTest::newRow("leading blanks") << u"  30"_s << u"30"_s;
        QTest::newRow("exponent") << u"1e3"_s << u"1000"_s;
        // Rounding 1.23456789012345678 at 15 significant digits gives 1.23456789012346.
        QTest::newRow("15 significant digits") << u"1.23456789012345678"_s << u"1.23456789012346"_s;
        QTest::newRow("beyond a double") << u"1e400"_s << u"1.79769313486232e+308"_s;
        // A 400-digit integer overflows a double just as 1e400 does, and a trailing e-1 does not
        // bring it back into range.
        QTest::newRow("400 digits") << u"1"_s + QString(400, u'0') << u"1.79769313486232e+308"_s;
        QTest::newRow("400 digits then e-1")
            << u"1"_s + QString(400, u'0') + u"e-1"_s << u"1.79769313486232e+308"_s;
        // Numbers that underflow to zero count as below 1 and show 1.
        QTest::newRow("a tiny number") << u"0."_s + QString(400, u'0') + u"1"_s << u"1"_s;
        QTest::newRow("tiny by exponent") << u"5e-400"_s << u"1"_s;
        QTest::newRow("text") << u"abc"_s << u"1"_s;
    }
    // The same input is checked on the free function and on the field, so setText alone must
    // trigger normalization.
    void frequency_isNormalizedOnEveryChange() {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QCOMPARE(settings::normalizedFrequency(typed), shown);
        test::MainWindowFixture f;
        f.control<QLineEdit>("Text12")->setText(typed);
        QCOMPARE(f.control<QLineEdit>("Text12")->text(), shown);
    }

    void frequency_aPointTypedBetweenDigitsStays() {
        test::MainWindowFixture f;
        auto* field = f.control<QLineEdit>("Text12");
        field->setText(u"25"_s);
        field->setCursorPosition(1);
        // With the cursor after the 2, the typed point gives 2.5, which is already normal and
        // stays.
        QTest::keyClick(field, Qt::Key_Period);
        QCOMPARE(field->text(), u"2.5"_s);
        field->end(false);
        QTest::keyClick(field, Qt::Key_Period);  // at the end: removed at once
        QCOMPARE(field->text(), u"2.5"_s);
    }

    void everyEdit_enablesSave_andTheLoadDoesToo() {
        // The inserted key row gives the load a value to fill.
        test::MainWindowFixture f({u"INSERT INTO \"key\" VALUES (1,'k','u',20)"_s});
        QVERIFY(f.button("Command9")->isEnabled());  // filled by the load, still hidden
        // Save is disabled before each edit, so each field and each box is shown to enable it on
        // its own.
        for (const char* field : kKeywordFields) {
            f.button("Command9")->setEnabled(false);
            f.control<QLineEdit>(field)->setText(u"x"_s);
            QVERIFY2(f.button("Command9")->isEnabled(), field);
        }
        for (const char* box : {"Check1", "Check2", "Check3"}) {
            f.button("Command9")->setEnabled(false);
            f.control<QCheckBox>(box)->click();
            QVERIFY2(f.button("Command9")->isEnabled(), box);
        }
    }

    void save_writesTheEightRows_andAStartReadsThemBack() {
        test::MainWindowFixture f;
        // Text1 and Text2 carry blanks that saving must trim, and Text10 and Text11 fill key row
        // 5.
        const char* values[] = {" SEO ", " http://a.example/ ", "站长", "", "", "", "", "", "e",
                                "u5"};
        for (std::size_t i = 0; i < std::size(kKeywordFields); ++i)
            f.control<QLineEdit>(kKeywordFields[i])->setText(QString::fromUtf8(values[i]));
        f.control<QLineEdit>("Text12")->setText(u"2.5"_s);
        f.control<QCheckBox>("Check2")->setChecked(true);
        f.control<QCheckBox>("Check3")->setChecked(true);
        f.button("Command9")->setEnabled(true);
        f.click("Command9");
        QCOMPARE(f.lastMessages(), QStringList{u"成功保存！"_s});
        // A successful save disables the button until the next edit.
        QVERIFY(!f.button("Command9")->isEnabled());

        const auto stored = store::Store::open(f.folder.databasePath());
        const auto keys = stored->readKeyRows();
        QCOMPARE(*keys[0].keyword, u"SEO"_s);
        QCOMPARE(*keys[0].link, u"http://a.example/"_s);
        // The frequency is stored as ppv of key row 1, in the form the field showed.
        QCOMPARE(*keys[0].ppv, u"2.5"_s);
        QCOMPARE(*keys[1].keyword, u"站长"_s);
        QCOMPARE(*keys[4].link, u"u5"_s);
        // The three check boxes map in order to seting rows 1 to 3, stored as "0" or "1"; Check1
        // was left unchecked.
        const auto switches = stored->readSetingRows();
        QCOMPARE(*switches[0].num, u"0"_s);
        QCOMPARE(*switches[1].num, u"1"_s);
        QCOMPARE(*switches[2].num, u"1"_s);

        // reopen starts the window again on the same folder, so the fields are filled from the
        // stored rows.
        const auto again = f.reopen();
        QCOMPARE(again->findChild<QLineEdit*>(u"Text1"_s)->text(), u"SEO"_s);
        QCOMPARE(again->findChild<QLineEdit*>(u"Text12"_s)->text(), u"2.5"_s);
        QVERIFY(again->findChild<QCheckBox*>(u"Check2"_s)->isChecked());
        QVERIFY(!again->findChild<QCheckBox*>(u"Check1"_s)->isChecked());
    }

    void save_withAMissingRow_writesNothing_andSaysWhichRow() {
        test::MainWindowFixture f;
        // Deleting key row 3 removes one of the rows the save writes to.
        test::executeSql(f.folder.databasePath(), {u"DELETE FROM \"key\" WHERE id=3"_s});
        f.control<QLineEdit>("Text1")->setText(u"new"_s);
        f.click("Command9");
        // Exactly one message is shown and it names id 3; save stays enabled, so the edit can
        // still be saved.
        QCOMPARE(f.messages.shown().size(), size_t(1));
        QVERIFY2(f.messages.shown()[0].text.contains(u"id 为 3"_s),
                 qPrintable(f.lastMessages()[0]));
        QVERIFY(f.button("Command9")->isEnabled());
        const auto keys = store::Store::open(f.folder.databasePath())->readKeyRows();
        QCOMPARE(*keys[0].keyword, QString());  // row 1 came before the missing row
    }

    void tabs_slideTheEditorDownAndBackUp() {
        test::MainWindowFixture f;
        auto* editor = f.control<QPlainTextEdit>("RichTextBox1");
        // At 15 twips a pixel, the rest position 12, 24 agrees with the slide's resting left of
        // 177 and top of 360.
        QCOMPARE(editor->pos(), QPoint(12, 24));

        // Clicking the settings tab only starts Timer4; beginSettingsView, which that timer would
        // run, stops it and starts Timer5 for the slide itself.
        clickTab(f, 1);  // "设 置"
        QVERIFY(timer(f, "Timer4")->isActive());
        QVERIFY(!timer(f, "Timer3")->isActive());
        f.window->settingsPanel().beginSettingsView();
        QVERIFY(!timer(f, "Timer4")->isActive());
        QVERIFY(timer(f, "Timer5")->isActive());
        f.window->settingsPanel().slideDownStep();
        QCOMPARE(editor->pos(), QPoint(12, 35));  // Top 526 twips, drawn at 35 px
        // One step was taken by hand above, so the remaining 78 ticks complete the 79 positions of
        // the slide down.
        QCOMPARE(1 + runSlide(f, "Timer5", &shell::SettingsPanel::slideDownStep), 79);
        QVERIFY(!editor->isVisibleTo(f.window.get()));
        for (const char* control : kPanel)
            QVERIFY2(f.window->findChild<QWidget*>(QString::fromLatin1(control))
                         ->isVisibleTo(f.window.get()),
                     control);
        QVERIFY(!f.button("Command9")->isEnabled());  // shown, disabled until an edit

        // Going back hides the panel at once, before any step, and shows the editor, which then
        // slides up in 66 ticks to 12, 24.
        clickTab(f, 0);  // "原 文"
        QVERIFY(timer(f, "Timer3")->isActive());
        f.window->settingsPanel().beginArticleView();
        QVERIFY(editor->isVisibleTo(f.window.get()));
        for (const char* control : kPanel)
            QVERIFY(!f.window->findChild<QWidget*>(QString::fromLatin1(control))
                         ->isVisibleTo(f.window.get()));
        QCOMPARE(runSlide(f, "Timer6", &shell::SettingsPanel::slideUpStep), 66);
        QCOMPARE(editor->pos(), QPoint(12, 24));
    }

    void onlyALeftClickOrTheKeyboardChoosesATab() {
        test::MainWindowFixture f;
        clickTab(f, 0);  // a left click on the tab already chosen begins a slide too
        QVERIFY(timer(f, "Timer3")->isActive());
        f.window->settingsPanel().beginArticleView();
        QTabBar* bar = f.control<QTabWidget>("TabStrip1")->tabBar();
        // A right click on the settings tab neither starts Timer4 nor changes the current tab.
        QTest::mouseClick(bar, Qt::RightButton, {}, bar->tabRect(1).center());
        QVERIFY(!timer(f, "Timer4")->isActive());
        QCOMPARE(bar->currentIndex(), 0);
        f.control<QTabWidget>("TabStrip1")->setCurrentIndex(1);  // as Ctrl+Tab does
        QVERIFY(timer(f, "Timer4")->isActive());
    }

    void closing_stopsASlideInProgress() {
        test::MainWindowFixture f;
        clickTab(f, 1);
        f.window->settingsPanel().beginSettingsView();
        f.window->settingsPanel().slideDownStep();
        // Closing in the middle of the slide down must stop the starting timers and the sliding
        // timers for both directions.
        f.window->close();
        for (const char* name : {"Timer3", "Timer4", "Timer5", "Timer6"})
            QVERIFY(!timer(f, name)->isActive());
    }

    void closing_withUnsavedSettings_asks_data() {
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<QString>("stored");
        // Text3 is the keyword of key row 2; Yes stores it trimmed, while No and Cancel leave it
        // empty.
        QTest::newRow("yes saves, then closes") << Answer::Yes << true << u"新词"_s;
        QTest::newRow("no closes without saving") << Answer::No << true << QString();
        QTest::newRow("cancel stays") << Answer::Cancel << false << QString();
    }
    void closing_withUnsavedSettings_asks() {
        QFETCH(Answer, answer);
        QFETCH(bool, closed);
        QFETCH(QString, stored);
        test::MainWindowFixture f;
        f.window->show();
        f.control<QLineEdit>("Text3")->setText(u" 新词 "_s);
        // The answer is queued before close, so the fixture's message box returns it to the
        // question.
        f.messages.queueAnswer(answer);
        QCOMPARE(f.window->close(), closed);
        QCOMPARE(f.lastMessages().first(), u"设置已修改，是否保存？"_s);
        // The window releases its store only when it actually closes.
        QCOMPARE(f.window->store() == nullptr, closed);
        const auto keys = store::Store::open(f.folder.databasePath())->readKeyRows();
        QCOMPARE(*keys[1].keyword, stored);
    }

    void tabs_nameTheirTimers() {
        // timerNameForTab counts tabs from 1: tab 1 gives timer3 and tab 2 gives timer4, in lower
        // case, unlike the object names Timer3 and Timer4.
        QCOMPARE(shell::SettingsPanel::timerNameForTab(1), u"timer3"_s);
        QCOMPARE(shell::SettingsPanel::timerNameForTab(2), u"timer4"_s);
    }

    // The panel alone, on a window of its own: filled from the stored rows
    // by their places, read back as values, its tabs starting its timers.
    void thePanelAlone_fillsItsRowsAndReadsThemBack() {
        // The SQL sets row 2's keyword with blanks and a link, row 1's ppv and seting row 3, so
        // each value is checked at its own place.
        test::PartFixture<shell::SettingsPanel> f;
        test::executeSql(
            f.folder.databasePath(),
            {u"UPDATE \"key\" SET 关键词=' 乙 ', 链接='http://b.example/' WHERE id=2"_s,
             u"UPDATE \"key\" SET ppv='7' WHERE id=1"_s, u"UPDATE seting SET num=1 WHERE id=3"_s});
        QTabWidget tabs(&f.window);
        tabs.addTab(new QWidget, u"原 文"_s);
        tabs.addTab(new QWidget, u"设 置"_s);
        QWidget editor(&f.window);
        shell::SettingsPanel& panel = f.build(&tabs, &editor);
        // fill loads the fields from the fixture's library, and values then reads them back.
        panel.fill(f.library.require());
        const settings::PanelValues values = panel.values();
        // Keywords are trimmed on fill: ' 乙 ' reads back as 乙.
        QCOMPARE(values.keywords[1], u"乙"_s);
        QCOMPARE(values.links[1], u"http://b.example/"_s);
        QCOMPARE(values.frequency, u"7"_s);
        // Only seting row 3 was set to 1, so only the third switch is on.
        QCOMPARE(values.switches, (std::array<bool, 3>{false, false, true}));
        QCOMPARE(panel.controls().keywordFields[1]->text(), u"乙"_s);
        // keywords lists only the keyword fields that are not empty, here just row 2's.
        QCOMPARE(panel.keywords(), QStringList{u"乙"_s});
        // Choosing the settings tab starts the panel's settingsViewTimer even without a main
        // window.
        tabs.setCurrentIndex(1);
        QVERIFY(panel.controls().settingsViewTimer->isActive());
        panel.stopSliding();
        QVERIFY(!panel.controls().settingsViewTimer->isActive());
    }

    void closing_withSettingsAsStored_asksNothing() {
        test::MainWindowFixture f;
        f.window->show();
        f.control<QLineEdit>("Text3")->setText(u"词"_s);
        f.control<QLineEdit>("Text3")->setText(QString());  // edited, but back as stored
        // 20.0 shows as 20 after normalizing; because closing asks nothing, closing compares the
        // fields with what is stored, not with whether they were edited.
        f.control<QLineEdit>("Text12")->setText(u"20.0"_s);
        QVERIFY(f.window->close());
        QVERIFY(f.messages.shown().empty());
    }
};

QTEST_MAIN(TestSettingsPanel)
#include "TestSettingsPanel.moc"
