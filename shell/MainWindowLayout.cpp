// The layout of the main window: every control with its caption, place, size,
// colours and initial state. Places are in twips.
#include "shell/Appearance.h"
#include "shell/DemoTexts.h"
#include "shell/EditorText.h"
#include "shell/MainWindow.h"
#include "shell/resources/Art.h"
#include "util/Twips.h"
#include "web/Banners.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

namespace zv::shell {

namespace {

struct Place {
    double left, top, width, height;
};

template <typename W>
W* place(W* widget, const char* name, Place at) {
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(twipsRect(at.left, at.top, at.width, at.height));
    return widget;
}

// A label that takes the size of its caption, from its place's top left.
QLabel* autoSizeLabel(QWidget* parent, const char* name, const QString& caption, Place at) {
    auto* label = place(new QLabel(caption, parent), name, at);
    label->adjustSize();
    return label;
}

void setBackground(QWidget* widget, QColor colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Base, colour);
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

QLineEdit* hiddenField(QWidget* parent, const char* name, Place at) {
    auto* field = place(new QLineEdit(parent), name, at);
    field->hide();
    return field;
}

QPlainTextEdit* editor(QWidget* parent, const char* name, Place at, QColor background,
                       const QString& text) {
    auto* box = place(new QPlainTextEdit(parent), name, at);
    box->setFont(songFont(12));
    setBackground(box, background);
    setEditorText(box, text);
    return box;
}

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

// The slide's timers were written for a clock that cannot tick faster than
// every 15.6 ms, where the 79 steps down took about 1.2 s. Ticking at their
// written 1 ms and 12 ms the slide would be over before it was seen; at 16 ms
// it moves as it was meant to, with the same steps and positions.
constexpr int kShortestTickMs = 16;

QTimer* timer(QObject* parent, const char* name, int intervalMs, bool running, bool oneShot) {
    auto* t = new QTimer(parent);
    t->setObjectName(QString::fromLatin1(name));
    t->setInterval(std::max(intervalMs, kShortestTickMs));
    t->setSingleShot(oneShot);
    if (running)
        t->start();
    return t;
}

}  // namespace

// The object names are the names of the layout tables: this file is where
// each role meets its name.
void MainWindow::buildControls() {
    buildTabArea();
    buildSettingsPanel();
    buildOutputArea();
    buildWordColumn();
    buildBannerLine();
    buildTimers();
    // The pen pointer belongs to the window's own surface; controls keep the
    // pointer of their kind.
    for (QWidget* child : findChildren<QWidget*>())
        if (!child->testAttribute(Qt::WA_SetCursor))
            child->setCursor(Qt::ArrowCursor);
    setCursor(art::penCursor());
}

void MainWindow::buildTabArea() {
    auto& c = ui_;
    c.tabs = place(new QTabWidget(this), "TabStrip1", {120, 0, 10335, 3899});
    c.tabs->addTab(new QWidget, QStringLiteral("原 文"));
    c.tabs->addTab(new QWidget, QStringLiteral("设 置"));
    c.tabs->setCurrentIndex(0);

    c.sourceEditor = editor(this, "RichTextBox1", {-11111, 360, 10215, 3495}, QColor(255, 192, 255),
                            demoArticle());
}

void MainWindow::buildSettingsPanel() {
    auto& c = ui_;
    c.stripHtmlCheck =
        place(new QCheckBox(QStringLiteral("清除HTML代码"), this), "Check1", {360, 399, 1695, 255});
    c.insertKeywordsCheck = place(new QCheckBox(QStringLiteral("随机插入关键词"), this), "Check2",
                                  {2040, 399, 1815, 255});
    c.perClauseCheck =
        place(new QCheckBox(QStringLiteral("超强替换(伪原创更彻底，但速度较慢！)"), this), "Check3",
              {3960, 399, 3975, 255});
    c.saveSettingsButton =
        place(new QPushButton(QStringLiteral("保 存"), this), "Command9", {9240, 360, 975, 375});
    c.saveSettingsButton->setEnabled(false);

    c.keywordFrame =
        place(new QGroupBox(QStringLiteral("关键词"), this), "Frame1", {240, 720, 10095, 3015});
    QWidget* f = c.keywordFrame;
    c.keywordLabels[0] =
        autoSizeLabel(f, "Label1", QStringLiteral("关键词1："), {120, 270, 810, 180});
    c.linkLabels[0] = autoSizeLabel(f, "Label11", QStringLiteral("链接："), {3810, 277, 555, 180});
    c.keywordLabels[1] =
        autoSizeLabel(f, "Label16", QStringLiteral("关键词2："), {120, 720, 810, 180});
    c.linkLabels[1] = autoSizeLabel(f, "Label12", QStringLiteral("链接："), {3810, 720, 555, 180});
    c.keywordLabels[2] =
        autoSizeLabel(f, "Label17", QStringLiteral("关键词3："), {120, 1200, 810, 180});
    c.linkLabels[2] = autoSizeLabel(f, "Label13", QStringLiteral("链接："), {3810, 1200, 555, 180});
    c.keywordLabels[3] =
        autoSizeLabel(f, "Label18", QStringLiteral("关键词4："), {120, 1680, 810, 180});
    c.linkLabels[3] = autoSizeLabel(f, "Label14", QStringLiteral("链接："), {3810, 1680, 555, 180});
    c.keywordLabels[4] =
        autoSizeLabel(f, "Label19", QStringLiteral("关键词5："), {120, 2160, 810, 180});
    c.linkLabels[4] = autoSizeLabel(f, "Label15", QStringLiteral("链接："), {3810, 2160, 555, 180});
    for (QLabel* link : c.linkLabels)
        link->setAlignment(Qt::AlignCenter);
    c.frequencyLabel =
        autoSizeLabel(f, "Label20", QStringLiteral("关键词默认插入频率："), {120, 2640, 1800, 180});
    c.frequencyField =
        place(new QLineEdit(QStringLiteral("20"), f), "Text12", {1920, 2588, 855, 270});
    c.frequencyHint =
        autoSizeLabel(f, "Label21", QStringLiteral("（默认平均20个逗号，插入一个关键词）"),
                      {2880, 2640, 3240, 180});
    c.keywordFrame->hide();
    for (QCheckBox* box : {c.stripHtmlCheck, c.insertKeywordsCheck, c.perClauseCheck})
        box->hide();
    c.saveSettingsButton->hide();

    // The keyword fields lie on the window, over the frame.
    c.keywordFields[0] = hiddenField(this, "Text1", {1200, 960, 2775, 270});
    c.linkFields[0] = hiddenField(this, "Text2", {4680, 960, 5535, 270});
    c.keywordFields[1] = hiddenField(this, "Text3", {1200, 1400, 2775, 270});
    c.linkFields[1] = hiddenField(this, "Text5", {4680, 1400, 5535, 270});
    c.keywordFields[2] = hiddenField(this, "Text6", {1200, 1877, 2775, 270});
    c.linkFields[2] = hiddenField(this, "Text7", {4680, 1877, 5535, 270});
    c.keywordFields[3] = hiddenField(this, "Text8", {1200, 2355, 2775, 270});
    c.linkFields[3] = hiddenField(this, "Text9", {4680, 2355, 5535, 270});
    c.keywordFields[4] = hiddenField(this, "Text10", {1200, 2833, 2775, 270});
    c.linkFields[4] = hiddenField(this, "Text11", {4680, 2833, 5535, 270});
}

void MainWindow::buildOutputArea() {
    auto& c = ui_;
    c.outputLabel =
        autoSizeLabel(this, "Label2", QStringLiteral("伪原创："), {360, 3960, 780, 180});
    c.outputLabel->setFont(songFont(12, true));
    c.outputLabel->adjustSize();
    // In the free space right of "伪原创：", under every control that may pass
    // over it (the source editor on its way to the settings).
    c.reportLabel = place(new QLabel(this), "rewriteReport", {1320, 3930, 9015, 255});
    c.reportLabel->setTextFormat(Qt::PlainText);
    c.reportLabel->setFont(songFont(12));
    c.reportLabel->stackUnder(c.sourceEditor);
    c.outputEditor =
        editor(this, "RichTextBox2", {177, 4200, 10215, 3495}, QColor(192, 255, 192), demoOutput());

    c.generateButton = place(new QPushButton(QStringLiteral("生成伪原创"), this), "Command2",
                             {3720, 7800, 1095, 375});
    c.copyButton =
        place(new QPushButton(QStringLiteral("复 制"), this), "Command3", {5040, 7800, 1095, 375});
    c.clearButton =
        place(new QPushButton(QStringLiteral("清 空"), this), "Command4", {6360, 7800, 1095, 375});
    c.viewButton =
        place(new QPushButton(QStringLiteral("HTML"), this), "Command1", {7680, 7800, 1095, 375});
}

void MainWindow::buildWordColumn() {
    auto& c = ui_;
    c.wordListLabel =
        place(new QLabel(QStringLiteral("词 库："), this), "Label3", {10499, 88, 975, 255});
    c.wordListLabel->setFont(songFont(14, true));
    c.wordList = place(new QListView(this), "List1", {10500, 360, 2233, 7080});
    c.wordList->setModel(&wordEntries_);
    c.wordList->setSelectionMode(QAbstractItemView::SingleSelection);
    c.wordList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    c.wordList->setUniformItemSizes(true);  // stays fast with a large word library
    setBackground(c.wordList, QColor(255, 255, 192));
    // Shown only while finding, over the caption row above the list, so that
    // every entry found stays in sight; not part of the layout.
    c.findField = new QLineEdit(this);
    c.findField->setObjectName(QStringLiteral("findField"));
    c.findField->setPlaceholderText(QStringLiteral("查找原词或替换词（Esc 关闭）"));
    c.findField->setGeometry(c.wordList->x(), 1, c.wordList->width(), c.wordList->y() - 2);
    c.findField->setClearButtonEnabled(true);
    c.findField->hide();
    c.wordCountLabel =
        autoSizeLabel(this, "Label5", QStringLiteral("当前词库："), {10560, 7500, 900, 180});
    c.wordCount = autoSizeLabel(this, "Label10", QStringLiteral("0"), {11640, 7500, 90, 180});
    c.addButton =
        place(new QPushButton(QStringLiteral("添 加"), this), "Command6", {10560, 7855, 615, 255});
    c.modifyButton =
        place(new QPushButton(QStringLiteral("修 改"), this), "Command7", {11280, 7855, 615, 255});
    c.deleteButton =
        place(new QPushButton(QStringLiteral("删 除"), this), "Command8", {12000, 7855, 615, 255});
}

void MainWindow::buildBannerLine() {
    auto& c = ui_;
    c.noticeLabel =
        place(new QLabel(QStringLiteral("公告："), this), "Label7", {2199, 8370, 544, 210});
    c.noticeBanner = banner(this, "Label4", web::noticeCaption(), {2760, 8366, 4530, 180},
                            QColor(255, 224, 192));
    c.adLabel = place(new QLabel(QStringLiteral("广告："), this), "Label9", {7388, 8366, 615, 216});
    c.adBanner =
        banner(this, "Label6", web::adCaption(), {8040, 8366, 4650, 180}, QColor(255, 192, 192));
}

void MainWindow::buildTimers() {
    auto& c = ui_;
    c.bannerScrollTimer = timer(this, "Timer1", 300, true, false);
    c.secondNoticeReadTimer = timer(this, "Timer2", 33000, true, true);
    c.articleViewTimer = timer(this, "Timer3", 12, false, true);
    c.settingsViewTimer = timer(this, "Timer4", 12, false, true);
    c.slideDownTimer = timer(this, "Timer5", 1, false, false);
    c.slideUpTimer = timer(this, "Timer6", 1, false, false);
    c.firstNoticeReadTimer = timer(this, "Timer7", 5000, true, true);
}

}  // namespace zv::shell
