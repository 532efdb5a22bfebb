// The main window against its layout: every control by name, with its kind,
// caption, place in twips, colours and initial state.
#include "shell/EditorText.h"
#include "shell/MainWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <cmath>

using namespace zv;
using namespace zv::shell;
using namespace Qt::StringLiterals;

namespace {

enum Size { Fixed, AutoSize };
enum Shown { Visible, Hidden };

struct Expected {
    const char* name;
    const char* kind;
    QString caption;
    int left, top, width, height;  // twips, from the window or from the keyword frame
    Shown shown;
    Size size;
};

// Converts twips to pixels at 15 twips per pixel, rounding to the nearest pixel: 10335 twips gives
// 689 px, 399 gives 26.6 and so 27, and -11111 gives -740.7 and so -741.
int px(int twips) {
    return static_cast<int>(std::lround(twips / 15.0));
}

// A null QString. captionOf returns it for kinds with no caption, and checkControls skips the
// caption check for entries that carry it.
const QString kNone;

// The layout as the window must show it.
const std::vector<Expected> kLayout = {
    {"TabStrip1", "QTabWidget", kNone, 120, 0, 10335, 3899, Visible, Fixed},
    {"Check1", "QCheckBox", u"清除HTML代码"_s, 360, 399, 1695, 255, Hidden, Fixed},
    {"Check2", "QCheckBox", u"随机插入关键词"_s, 2040, 399, 1815, 255, Hidden, Fixed},
    {"Check3", "QCheckBox", u"超强替换(伪原创更彻底，但速度较慢！)"_s, 3960, 399, 3975, 255, Hidden,
     Fixed},
    {"Command9", "QPushButton", u"保 存"_s, 9240, 360, 975, 375, Hidden, Fixed},
    {"Frame1", "QGroupBox", u"关键词"_s, 240, 720, 10095, 3015, Hidden, Fixed},
    {"Text1", "QLineEdit", kNone, 1200, 960, 2775, 270, Hidden, Fixed},
    {"Text2", "QLineEdit", kNone, 4680, 960, 5535, 270, Hidden, Fixed},
    {"Text3", "QLineEdit", kNone, 1200, 1400, 2775, 270, Hidden, Fixed},
    {"Text5", "QLineEdit", kNone, 4680, 1400, 5535, 270, Hidden, Fixed},
    {"Text6", "QLineEdit", kNone, 1200, 1877, 2775, 270, Hidden, Fixed},
    {"Text7", "QLineEdit", kNone, 4680, 1877, 5535, 270, Hidden, Fixed},
    {"Text8", "QLineEdit", kNone, 1200, 2355, 2775, 270, Hidden, Fixed},
    {"Text9", "QLineEdit", kNone, 4680, 2355, 5535, 270, Hidden, Fixed},
    {"Text10", "QLineEdit", kNone, 1200, 2833, 2775, 270, Hidden, Fixed},
    {"Text11", "QLineEdit", kNone, 4680, 2833, 5535, 270, Hidden, Fixed},
    {"Label2", "QLabel", u"伪原创："_s, 360, 3960, 780, 180, Visible, AutoSize},
    {"RichTextBox2", "QPlainTextEdit", kNone, 177, 4200, 10215, 3495, Visible, Fixed},
    {"Command2", "QPushButton", u"生成伪原创"_s, 3720, 7800, 1095, 375, Visible, Fixed},
    {"Command3", "QPushButton", u"复 制"_s, 5040, 7800, 1095, 375, Visible, Fixed},
    {"Command4", "QPushButton", u"清 空"_s, 6360, 7800, 1095, 375, Visible, Fixed},
    {"Command1", "QPushButton", u"HTML"_s, 7680, 7800, 1095, 375, Visible, Fixed},
    {"Label3", "QLabel", u"词 库："_s, 10499, 88, 975, 255, Visible, Fixed},
    {"List1", "QListView", kNone, 10500, 360, 2233, 7080, Visible, Fixed},
    {"Label5", "QLabel", u"当前词库："_s, 10560, 7500, 900, 180, Visible, AutoSize},
    {"Label10", "QLabel", u"0"_s, 11640, 7500, 90, 180, Visible, AutoSize},
    {"Command6", "QPushButton", u"添 加"_s, 10560, 7855, 615, 255, Visible, Fixed},
    {"Command7", "QPushButton", u"修 改"_s, 11280, 7855, 615, 255, Visible, Fixed},
    {"Command8", "QPushButton", u"删 除"_s, 12000, 7855, 615, 255, Visible, Fixed},
    {"Label7", "QLabel", u"公告："_s, 2199, 8370, 544, 210, Visible, Fixed},
    {"Label4", "QLabel", u"欢迎使用站长必备工具，ZorvaneSEO伪原创，广告联系QQ:"_s, 2760, 8366, 4530,
     180, Visible, Fixed},
    {"Label9", "QLabel", u"广告："_s, 7388, 8366, 615, 216, Visible, Fixed},
    {"Label6", "QLabel", u"A5推荐，高性价比，稳定快速虚拟主机合作伙伴-Zorvane数码！"_s, 8040, 8366,
     4650, 180, Visible, Fixed},
};

// Inside the keyword frame, places relative to the frame; all shown with the frame.
const std::vector<Expected> kFrameLayout = {
    {"Label1", "QLabel", u"关键词1："_s, 120, 270, 810, 180, Visible, AutoSize},
    {"Label11", "QLabel", u"链接："_s, 3810, 277, 555, 180, Visible, AutoSize},
    {"Label16", "QLabel", u"关键词2："_s, 120, 720, 810, 180, Visible, AutoSize},
    {"Label12", "QLabel", u"链接："_s, 3810, 720, 555, 180, Visible, AutoSize},
    {"Label17", "QLabel", u"关键词3："_s, 120, 1200, 810, 180, Visible, AutoSize},
    {"Label13", "QLabel", u"链接："_s, 3810, 1200, 555, 180, Visible, AutoSize},
    {"Label18", "QLabel", u"关键词4："_s, 120, 1680, 810, 180, Visible, AutoSize},
    {"Label14", "QLabel", u"链接："_s, 3810, 1680, 555, 180, Visible, AutoSize},
    {"Label19", "QLabel", u"关键词5："_s, 120, 2160, 810, 180, Visible, AutoSize},
    {"Label15", "QLabel", u"链接："_s, 3810, 2160, 555, 180, Visible, AutoSize},
    {"Label20", "QLabel", u"关键词默认插入频率："_s, 120, 2640, 1800, 180, Visible, AutoSize},
    {"Text12", "QLineEdit", u"20"_s, 1920, 2588, 855, 270, Visible, Fixed},
    {"Label21", "QLabel", u"（默认平均20个逗号，插入一个关键词）"_s, 2880, 2640, 3240, 180, Visible,
     AutoSize},
};

// Checks label, then any button (both QCheckBox and QPushButton match QAbstractButton), then group
// box title, then line-edit text. The tab widget, list view and plain text editors fall through to
// the null caption.
QString captionOf(QWidget* widget) {
    if (auto* label = qobject_cast<QLabel*>(widget))
        return label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        return button->text();
    if (auto* frame = qobject_cast<QGroupBox*>(widget))
        return frame->title();
    if (auto* field = qobject_cast<QLineEdit*>(widget))
        return field->text();
    return kNone;
}

// Labels are read in the Window role and every other kind in the Base role, so each colour check
// looks at the palette entry that kind of control fills its background with.
QColor backgroundOf(QWidget* widget) {
    const auto role = qobject_cast<QLabel*>(widget) ? QPalette::Window : QPalette::Base;
    return widget->palette().color(role);
}

}  // namespace

// Each slot runs against a fresh window built in init and destroyed in cleanup, so no state
// carries over from one test to the next.
class TestMainWindowLayout : public QObject {
    Q_OBJECT

    std::unique_ptr<MainWindow> window_;

    // Searches all descendants by object name. A missing name aborts the whole run with qFatal,
    // since every caller dereferences the result straight away.
    QWidget* widget(const char* name) {
        auto* w = window_->findChild<QWidget*>(QString::fromLatin1(name));
        if (!w)
            qFatal("no control %s", name);
        return w;
    }

    // Positions are relative to the given parent. The frame's table is checked against Frame1, so
    // its coordinates count from the frame and not from the window.
    void checkControls(const std::vector<Expected>& layout, QWidget* parent) {
        for (const Expected& e : layout) {
            QWidget* w = widget(e.name);
            const QByteArray name(e.name);
            QVERIFY2(w->inherits(e.kind), name);
            // The parent must be the direct parent widget. The controls drawn over the tab strip
            // are therefore children of the window, not of a tab page.
            QVERIFY2(w->parentWidget() == parent, name);
            // For example, Command2 at 3720,7800 twips must sit at 248,520 px.
            QCOMPARE(w->pos(), QPoint(px(e.left), px(e.top)));
            if (e.size == Fixed)
                QCOMPARE(w->size(), QSize(px(e.width), px(e.height)));
            else
                QVERIFY2(w->width() >= w->sizeHint().width(), name);  // the whole caption shows
            // isVisibleTo works on a window that has never been shown: it asks whether the control
            // would be visible once the parent is.
            QVERIFY2(w->isVisibleTo(parent) == (e.shown == Visible), name);
            // name is a QByteArray, so this compares content, not pointers.
            if (name == "Label4") {
                // The notice ends in the contact number.
                QVERIFY(captionOf(w).startsWith(e.caption));
                bool isNumber = false;
                // Whatever follows the fixed prefix must parse as an integer. An empty remainder
                // also fails, because toLongLong then reports false.
                captionOf(w).mid(e.caption.size()).toLongLong(&isNumber);
                QVERIFY(isNumber);
            } else if (!e.caption.isNull()) {
                QCOMPARE(captionOf(w), e.caption);
            }
        }
    }

private slots:
    // The window is built but never shown, which the visibility checks rely on.
    void init() { window_ = std::make_unique<MainWindow>(AppContext{}); }
    void cleanup() { window_.reset(); }

    void window_hasFixedClientAreaCaptionAndIcon() {
        QCOMPARE(window_->size(), QSize(851, 573));
        // Equal minimum and maximum sizes keep the window from being resized.
        QCOMPARE(window_->minimumSize(), window_->maximumSize());
        QVERIFY(window_->windowTitle().startsWith(u"ZorvaneSEO伪原创"_s));
        QVERIFY(window_->windowTitle().endsWith(u" - 版本号：2.1.0"_s));
        QVERIFY(window_->windowFlags() & Qt::WindowMinimizeButtonHint);
        QVERIFY(!(window_->windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(!window_->windowIcon().isNull());
        QVERIFY(!window_->isVisible());
    }

    // Two passes: the top-level table against the window, then the keyword table against the
    // frame.
    void controls_lieWhereTheLayoutPutsThem() {
        checkControls(kLayout, window_.get());
        checkControls(kFrameLayout, widget("Frame1"));
    }

    void sourceEditor_startsOutsideTheWindow() {
        QWidget* source = widget("RichTextBox1");
        // In pixels this is -741, 24, 681, 233. The negative left keeps the source editor out of
        // view beyond the window's left edge.
        QCOMPARE(source->geometry(), QRect(px(-11111), px(360), px(10215), px(3495)));
    }

    // bottom() is top + height - 1. For Label7 that is 558 + 14 - 1 = 571, below the window height
    // of 573.
    void bannerLine_endsInsideTheClientArea() {
        for (const char* name : {"Label4", "Label6", "Label7", "Label9"})
            QVERIFY(widget(name)->geometry().bottom() < window_->height());
    }

    // children() is in stacking order, with later children drawn above earlier ones. Fields listed
    // after the frame therefore paint over it.
    void keywordFields_lieOverTheFrame() {
        QWidget* frame = widget("Frame1");
        const auto siblings = window_->children();
        for (const char* field : {"Text1", "Text11"})
            QVERIFY(siblings.indexOf(widget(field)) > siblings.indexOf(frame));
        // children() also holds non-widget children such as the timers, so index 0 means the tab
        // strip is the very first child of all.
        QCOMPARE(siblings.indexOf(widget("TabStrip1")), 0);  // behind every control
    }

    // pixelSize reports -1 for a font sized in points, so these checks also require the fonts to
    // be set in pixels.
    void colours_andFonts() {
        QCOMPARE(backgroundOf(widget("RichTextBox1")), QColor(255, 192, 255));
        QCOMPARE(backgroundOf(widget("RichTextBox2")), QColor(192, 255, 192));
        QCOMPARE(backgroundOf(widget("List1")), QColor(255, 255, 192));
        QCOMPARE(backgroundOf(widget("Label4")), QColor(255, 224, 192));
        QCOMPARE(backgroundOf(widget("Label6")), QColor(255, 192, 192));
        for (const char* editor : {"RichTextBox1", "RichTextBox2"}) {
            QCOMPARE(widget(editor)->font().family(), u"宋体"_s);
            QCOMPARE(widget(editor)->font().pixelSize(), 12);
        }
        QCOMPARE(widget("Label2")->font().pixelSize(), 12);
        QVERIFY(widget("Label2")->font().bold());
        QCOMPARE(widget("Label3")->font().pixelSize(), 14);
        QVERIFY(widget("Label3")->font().bold());
    }

    // A control with no cursor of its own reports its parent's. Command2 returning the arrow
    // therefore shows it sets the arrow itself instead of taking the window's bitmap cursor.
    void pointers_areThePenAndTheHand() {
        const QCursor pen = window_->cursor();
        QCOMPARE(pen.shape(), Qt::BitmapCursor);
        QCOMPARE(pen.hotSpot(), QPoint(4, 5));
        QCOMPARE(pen.pixmap().size(), QSize(32, 32));
        for (const char* banner : {"Label4", "Label6"}) {
            const QCursor hand = widget(banner)->cursor();
            QCOMPARE(hand.shape(), Qt::BitmapCursor);
            QCOMPARE(hand.hotSpot(), QPoint(12, 1));
            QCOMPARE(hand.pixmap().size(), QSize(32, 32));
        }
        QCOMPARE(widget("Command2")->cursor().shape(), Qt::ArrowCursor);
    }

    // The expected texts keep CRLF line ends and the space before the last one, so the comparison
    // is exact to the character.
    void editors_holdTheDemoTexts() {
        QCOMPARE(editorText(qobject_cast<QPlainTextEdit*>(widget("RichTextBox1"))),
                 u"面对挫折时，用勇气去战胜挫折这是失败的终点，也将会是辉煌的起点。\r\n"
                 u"无论是个人还是整个民族，告诉他们：\"雨后的彩虹，必然预示着灿烂的明天。\"\r\n"
                 u"朋友，用微笑去面对挫折吧！ \r\n"_s);
        QCOMPARE(editorText(qobject_cast<QPlainTextEdit*>(widget("RichTextBox2"))),
                 u"面临困难时，用勇气去打败困难这是失利的起点，也将会是辉煌的出发点。\r\n"
                 u"不管是小我仍是整个民族，通知他们：\"雨后的彩虹，必定预兆着辉煌的今天。\"\r\n"
                 u"伴侣，用浅笑去面临困难吧！ \r\n"_s);
    }

    // The first tab is current at start. The disabled Command9 and the empty single-selection list
    // are the state the window must open in.
    void tabStrip_andWordList_startAsLaidOut() {
        auto* tabs = qobject_cast<QTabWidget*>(widget("TabStrip1"));
        QCOMPARE(tabs->count(), 2);
        QCOMPARE(tabs->tabText(0), u"原 文"_s);
        QCOMPARE(tabs->tabText(1), u"设 置"_s);
        QCOMPARE(tabs->currentIndex(), 0);
        auto* list = qobject_cast<QListView*>(widget("List1"));
        QCOMPARE(list->selectionMode(), QAbstractItemView::SingleSelection);
        QCOMPARE(list->model()->rowCount(), 0);  // not sorted: a plain list in store order
        QVERIFY(!widget("Command9")->isEnabled());
        QVERIFY(widget("Command2")->isEnabled());
    }

    // Each row gives the timer's object name, its interval in ms, whether it is active right after
    // construction, and whether it is single-shot.
    void timers_haveTheirIntervalsAndStartStates_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("interval");
        QTest::addColumn<bool>("running");
        QTest::addColumn<bool>("oneShot");
        // Timer1 repeats every 300 ms from the start.
        QTest::newRow("Timer1") << u"Timer1"_s << 300 << true << false;
        // Timer2 and Timer7 fire once, after 33 s and 5 s, and are already running when the window
        // is built.
        QTest::newRow("Timer2") << u"Timer2"_s << 33000 << true << true;
        // The 12 ms and 1 ms of the slide tick at 16 ms, so the slide is seen.
        QTest::newRow("Timer3") << u"Timer3"_s << 16 << false << true;
        QTest::newRow("Timer4") << u"Timer4"_s << 16 << false << true;
        // Timer5 and Timer6 repeat but start stopped, so something in the window must start them.
        QTest::newRow("Timer5") << u"Timer5"_s << 16 << false << false;
        QTest::newRow("Timer6") << u"Timer6"_s << 16 << false << false;
        QTest::newRow("Timer7") << u"Timer7"_s << 5000 << true << true;
    }
    void timers_haveTheirIntervalsAndStartStates() {
        QFETCH(QString, name);
        QFETCH(int, interval);
        QFETCH(bool, running);
        QFETCH(bool, oneShot);
        // QVERIFY on a null result ends the row before the timer is dereferenced.
        auto* timer = window_->findChild<QTimer*>(name);
        QVERIFY(timer);
        QCOMPARE(timer->interval(), interval);
        QCOMPARE(timer->isActive(), running);
        QCOMPARE(timer->isSingleShot(), oneShot);
    }
};

// QTEST_MAIN builds the application object the widgets need before any slot runs.
QTEST_MAIN(TestMainWindowLayout)
#include "TestMainWindowLayout.moc"
