// The layout of the main window: every control with its caption, place, size,
// colours and initial state. Places are in twips.
#include "shell/Appearance.h"
#include "shell/DemoTexts.h"
#include "shell/EditorText.h"
#include "shell/Form1.h"
#include "shell/resources/Art.h"
#include "util/Twips.h"
#include "web/Banners.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

namespace zv::shell {

namespace {

// A place in twips, in the order left, top, width, height; place() turns it into the widget's
// geometry through twipsRect.
struct Place {
    double left, top, width, height;
};

// Gives the widget its name from Form1Controls as its object name and its geometry from the twips
// place. It returns the same widget, so a control can be built, named and placed in one
// expression.
template <typename W>
W* place(W* widget, const char* name, Place at) {
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(twipsRect(at.left, at.top, at.width, at.height));
    return widget;
}

// A label that takes the size of its caption, from its place's top left.
QLabel* autoSizeLabel(QWidget* parent, const char* name, const QString& caption, Place at) {
    // adjustSize replaces the width and height of the place with the caption's own size hint, so
    // only the left and top of the place take effect.
    auto* label = place(new QLabel(caption, parent), name, at);
    label->adjustSize();
    return label;
}

// Base is the colour the editors and the list paint behind their text, and Window is the colour
// labels paint. Without autoFillBackground a label would not paint its Window colour at all.
void setBackground(QWidget* widget, QColor colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Base, colour);
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

// The keyword fields start hidden with the rest of the settings panel; showSlide shows them when
// the panel becomes visible.
QLineEdit* hiddenField(QWidget* parent, const char* name, Place at) {
    auto* field = place(new QLineEdit(parent), name, at);
    field->hide();
    return field;
}

// Both editors are built here: Song type at 12, a solid background, and their starting text set
// through setEditorText.
QPlainTextEdit* editor(QWidget* parent, const char* name, Place at, QColor background,
                       const QString& text) {
    auto* box = place(new QPlainTextEdit(parent), name, at);
    box->setFont(songFont(12));
    setBackground(box, background);
    setEditorText(box, text);
    return box;
}

// Word wrap is off so the text that Timer1_Timer rotates stays on one line and is cut at the
// label's fixed edge rather than breaking onto a second line.
QLabel* banner(QWidget* parent, const char* name, const QString& caption, Place at,
               QColor background) {
    auto* label = place(new QLabel(caption, parent), name, at);
    // The text may come from a page on the network: never read as markup.
    label->setTextFormat(Qt::PlainText);
    setBackground(label, background);
    label->setCursor(art::handCursor());
    label->setWordWrap(false);
    return label;
}

// A running timer starts as soon as it is built, so Timer1, Timer2 and Timer7 count from
// buildControls. The one-shot ones fire once per start.
QTimer* timer(QObject* parent, const char* name, int intervalMs, bool running, bool oneShot) {
    auto* t = new QTimer(parent);
    t->setObjectName(QString::fromLatin1(name));
    t->setInterval(intervalMs);
    t->setSingleShot(oneShot);
    if (running)
        t->start();
    return t;
}

}  // namespace

void Form1::buildControls() {
    auto& c = ui_;
    // Both tabs carry empty pages. The source editor and the settings panel are children of the
    // window laid over the tab area, and a tab choice moves them through the slide rather than
    // through the pages. The first tab is current and reaches TabStrip1_Click as 1.
    c.TabStrip1 = place(new QTabWidget(this), "TabStrip1", {120, 0, 10335, 3899});
    c.TabStrip1->addTab(new QWidget, QStringLiteral("原 文"));
    c.TabStrip1->addTab(new QWidget, QStringLiteral("设 置"));
    c.TabStrip1->setCurrentIndex(0);

    // The editor starts far to the left of the window, out of sight, until showSlide moves it to
    // the slide's place.
    c.RichTextBox1 = editor(this, "RichTextBox1", {-11111, 360, 10215, 3495}, QColor(255, 192, 255),
                            demoArticle());

    c.Check1 =
        place(new QCheckBox(QStringLiteral("清除HTML代码"), this), "Check1", {360, 399, 1695, 255});
    c.Check2 = place(new QCheckBox(QStringLiteral("随机插入关键词"), this), "Check2",
                     {2040, 399, 1815, 255});
    c.Check3 = place(new QCheckBox(QStringLiteral("超强替换(伪原创更彻底，但速度较慢！)"), this),
                     "Check3", {3960, 399, 3975, 255});
    c.Command9 =
        place(new QPushButton(QStringLiteral("保 存"), this), "Command9", {9240, 360, 975, 375});
    // Save starts disabled. The panel's change handlers enable it, and a successful save disables
    // it again.
    c.Command9->setEnabled(false);

    c.Frame1 =
        place(new QGroupBox(QStringLiteral("关键词"), this), "Frame1", {240, 720, 10095, 3015});
    QWidget* f = c.Frame1;
    c.Label1 = autoSizeLabel(f, "Label1", QStringLiteral("关键词1："), {120, 270, 810, 180});
    c.Label11 = autoSizeLabel(f, "Label11", QStringLiteral("链接："), {3810, 277, 555, 180});
    c.Label16 = autoSizeLabel(f, "Label16", QStringLiteral("关键词2："), {120, 720, 810, 180});
    c.Label12 = autoSizeLabel(f, "Label12", QStringLiteral("链接："), {3810, 720, 555, 180});
    c.Label17 = autoSizeLabel(f, "Label17", QStringLiteral("关键词3："), {120, 1200, 810, 180});
    c.Label13 = autoSizeLabel(f, "Label13", QStringLiteral("链接："), {3810, 1200, 555, 180});
    c.Label18 = autoSizeLabel(f, "Label18", QStringLiteral("关键词4："), {120, 1680, 810, 180});
    c.Label14 = autoSizeLabel(f, "Label14", QStringLiteral("链接："), {3810, 1680, 555, 180});
    c.Label19 = autoSizeLabel(f, "Label19", QStringLiteral("关键词5："), {120, 2160, 810, 180});
    c.Label15 = autoSizeLabel(f, "Label15", QStringLiteral("链接："), {3810, 2160, 555, 180});
    for (QLabel* link : {c.Label11, c.Label12, c.Label13, c.Label14, c.Label15})
        link->setAlignment(Qt::AlignCenter);
    c.Label20 =
        autoSizeLabel(f, "Label20", QStringLiteral("关键词默认插入频率："), {120, 2640, 1800, 180});
    // The frequency field starts at 20, the same number Label21's caption gives as the default.
    c.Text12 = place(new QLineEdit(QStringLiteral("20"), f), "Text12", {1920, 2588, 855, 270});
    c.Label21 = autoSizeLabel(f, "Label21", QStringLiteral("（默认平均20个逗号，插入一个关键词）"),
                              {2880, 2640, 3240, 180});
    // The whole settings panel starts hidden, as the article tab is current.
    c.Frame1->hide();
    for (QCheckBox* box : {c.Check1, c.Check2, c.Check3})
        box->hide();
    c.Command9->hide();

    // The keyword fields lie on the window, over the frame.
    c.Text1 = hiddenField(this, "Text1", {1200, 960, 2775, 270});
    c.Text2 = hiddenField(this, "Text2", {4680, 960, 5535, 270});
    c.Text3 = hiddenField(this, "Text3", {1200, 1400, 2775, 270});
    c.Text5 = hiddenField(this, "Text5", {4680, 1400, 5535, 270});
    c.Text6 = hiddenField(this, "Text6", {1200, 1877, 2775, 270});
    c.Text7 = hiddenField(this, "Text7", {4680, 1877, 5535, 270});
    c.Text8 = hiddenField(this, "Text8", {1200, 2355, 2775, 270});
    c.Text9 = hiddenField(this, "Text9", {4680, 2355, 5535, 270});
    c.Text10 = hiddenField(this, "Text10", {1200, 2833, 2775, 270});
    c.Text11 = hiddenField(this, "Text11", {4680, 2833, 5535, 270});

    c.Label2 = autoSizeLabel(this, "Label2", QStringLiteral("伪原创："), {360, 3960, 780, 180});
    c.Label2->setFont(songFont(12, true));
    // The bold font changes the caption's size hint, so the label is sized again; otherwise the
    // size from the plain font would stay.
    c.Label2->adjustSize();
    c.RichTextBox2 =
        editor(this, "RichTextBox2", {177, 4200, 10215, 3495}, QColor(192, 255, 192), demoOutput());

    c.Command2 = place(new QPushButton(QStringLiteral("生成伪原创"), this), "Command2",
                       {3720, 7800, 1095, 375});
    c.Command3 =
        place(new QPushButton(QStringLiteral("复 制"), this), "Command3", {5040, 7800, 1095, 375});
    c.Command4 =
        place(new QPushButton(QStringLiteral("清 空"), this), "Command4", {6360, 7800, 1095, 375});
    c.Command1 =
        place(new QPushButton(QStringLiteral("HTML"), this), "Command1", {7680, 7800, 1095, 375});

    c.Label3 = place(new QLabel(QStringLiteral("词 库："), this), "Label3", {10499, 88, 975, 255});
    c.Label3->setFont(songFont(14, true));
    // Single selection means at most one entry is selected, which selectedEntry relies on when it
    // takes the first selected item. With sorting off, entries keep the order in which they are
    // added.
    c.List1 = place(new QListWidget(this), "List1", {10500, 360, 2233, 7080});
    c.List1->setSelectionMode(QAbstractItemView::SingleSelection);
    c.List1->setSortingEnabled(false);
    c.List1->setUniformItemSizes(true);  // stays fast with a large word library
    setBackground(c.List1, QColor(255, 255, 192));
    c.Label5 = autoSizeLabel(this, "Label5", QStringLiteral("当前词库："), {10560, 7500, 900, 180});
    // The word count starts at 0 until load shows the real count.
    c.Label10 = autoSizeLabel(this, "Label10", QStringLiteral("0"), {11640, 7500, 90, 180});
    c.Command6 =
        place(new QPushButton(QStringLiteral("添 加"), this), "Command6", {10560, 7855, 615, 255});
    c.Command7 =
        place(new QPushButton(QStringLiteral("修 改"), this), "Command7", {11280, 7855, 615, 255});
    c.Command8 =
        place(new QPushButton(QStringLiteral("删 除"), this), "Command8", {12000, 7855, 615, 255});

    c.Label7 = place(new QLabel(QStringLiteral("公告："), this), "Label7", {2199, 8370, 544, 210});
    // Both banners start with the default captions from web; Timer1_Timer rotates these texts and
    // an announcement may replace them.
    c.Label4 = banner(this, "Label4", web::noticeCaption(), {2760, 8366, 4530, 180},
                      QColor(255, 224, 192));
    c.Label9 = place(new QLabel(QStringLiteral("广告："), this), "Label9", {7388, 8366, 615, 216});
    c.Label6 =
        banner(this, "Label6", web::adCaption(), {8040, 8366, 4650, 180}, QColor(255, 192, 192));

    // The order fixes each timer's index: Timer1 at 0 through Timer7 at 6. The TimerIndex enums of
    // the banner and settings code index by these positions, so moving a timer here means changing
    // them too. TabStrip1_Click finds timers by object name instead.
    c.timers = {
        timer(this, "Timer1", 300, true, false),   // banner scrolling
        timer(this, "Timer2", 33000, true, true),  // second read of the announcement
        timer(this, "Timer3", 12, false, true),    // begin the switch to the article
        timer(this, "Timer4", 12, false, true),    // begin the switch to the settings
        timer(this, "Timer5", 1, false, false),    // slide down
        timer(this, "Timer6", 1, false, false),    // slide up
        timer(this, "Timer7", 5000, true, true),   // first read of the announcement
    };

    // The pen pointer belongs to the window's own surface; controls keep the
    // pointer of their kind.
    for (QWidget* child : findChildren<QWidget*>())
        if (!child->testAttribute(Qt::WA_SetCursor))
            child->setCursor(Qt::ArrowCursor);
    // The loop above runs after every control exists. A control created later without a pointer of
    // its own would inherit this pen pointer.
    setCursor(art::penCursor());
}

}  // namespace zv::shell
