// The settings panel of the main window: its controls, the save button and
// the change handling of its fields, and the slide that shows and hides it.
#include "shell/SettingsPanel.h"

#include "settings/Frequency.h"
#include "shell/Layout.h"
#include "shell/WindowStore.h"
#include "util/Tolerated.h"
#include "util/Twips.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>

namespace zv::shell {

namespace {

using layout::autoSizeLabel;
using layout::hiddenField;
using layout::placed;

}  // namespace

// The build order matters. buildKeywordFrame() hides the switches and the save button, so they
// must exist first. connectControls() needs every widget and timer, so it runs last.
SettingsPanel::SettingsPanel(QWidget* window, QTabWidget* tabs, QWidget* slidingEditor,
                             WindowStore& store, const AppContext& context)
    : QObject(window),
      store_(store),
      context_(context),
      tabs_(tabs),
      slidingEditor_(slidingEditor) {
    buildSwitches(window);
    buildKeywordFrame(window);
    buildKeywordFields(window);
    buildTimers();
    connectControls();
}

void SettingsPanel::buildSwitches(QWidget* window) {
    auto& c = ui_;
    c.stripHtmlCheck = placed(new QCheckBox(QStringLiteral("清除HTML代码"), window), "Check1",
                              {360, 399, 1695, 255});
    c.insertKeywordsCheck = placed(new QCheckBox(QStringLiteral("随机插入关键词"), window),
                                   "Check2", {2040, 399, 1815, 255});
    c.perClauseCheck =
        placed(new QCheckBox(QStringLiteral("超强替换(伪原创更彻底，但速度较慢！)"), window),
               "Check3", {3960, 399, 3975, 255});
    c.saveSettingsButton =
        placed(new QPushButton(QStringLiteral("保 存"), window), "Command9", {9240, 360, 975, 375});
    // Starts off. Any change to a field or switch turns it on, and a successful save turns it off
    // again.
    c.saveSettingsButton->setEnabled(false);
}

void SettingsPanel::buildKeywordFrame(QWidget* window) {
    auto& c = ui_;
    c.keywordFrame =
        placed(new QGroupBox(QStringLiteral("关键词"), window), "Frame1", {240, 720, 10095, 3015});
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
    // Starts with the library's initial frequency text, not a stored value; fill() can replace it
    // later.
    c.frequencyField = placed(new QLineEdit(QString::fromUtf16(settings::kInitialFrequency), f),
                              "Text12", {1920, 2588, 855, 270});
    c.frequencyHint =
        autoSizeLabel(f, "Label21", QStringLiteral("（默认平均20个逗号，插入一个关键词）"),
                      {2880, 2640, 3240, 180});
    // The whole panel starts hidden. showSlide() shows it through the panel() list.
    c.keywordFrame->hide();
    for (QCheckBox* box : c.switches())
        box->hide();
    c.saveSettingsButton->hide();
}

// The keyword fields lie on the window, over the frame.
void SettingsPanel::buildKeywordFields(QWidget* window) {
    auto& c = ui_;
    c.keywordFields[0] = hiddenField(window, "Text1", {1200, 960, 2775, 270});
    c.linkFields[0] = hiddenField(window, "Text2", {4680, 960, 5535, 270});
    c.keywordFields[1] = hiddenField(window, "Text3", {1200, 1400, 2775, 270});
    c.linkFields[1] = hiddenField(window, "Text5", {4680, 1400, 5535, 270});
    c.keywordFields[2] = hiddenField(window, "Text6", {1200, 1877, 2775, 270});
    c.linkFields[2] = hiddenField(window, "Text7", {4680, 1877, 5535, 270});
    c.keywordFields[3] = hiddenField(window, "Text8", {1200, 2355, 2775, 270});
    c.linkFields[3] = hiddenField(window, "Text9", {4680, 2355, 5535, 270});
    c.keywordFields[4] = hiddenField(window, "Text10", {1200, 2833, 2775, 270});
    c.linkFields[4] = hiddenField(window, "Text11", {4680, 2833, 5535, 270});
}

void SettingsPanel::buildTimers() {
    auto& c = ui_;
    c.articleViewTimer = layout::timer(this, "Timer3", 12, false, true);
    c.settingsViewTimer = layout::timer(this, "Timer4", 12, false, true);
    c.slideDownTimer = layout::timer(this, "Timer5", 1, false, false);
    c.slideUpTimer = layout::timer(this, "Timer6", 1, false, false);
    // Precise timers keep their interval in milliseconds, so the slide steps come at an even pace.
    for (QTimer* timer : {c.slideDownTimer, c.slideUpTimer})
        timer->setTimerType(Qt::PreciseTimer);
}

void SettingsPanel::connectControls() {
    // Every keyword field, link field and switch turns the save button on when it changes.
    auto enableSave = [this] { ui_.saveSettingsButton->setEnabled(true); };
    for (std::size_t row = 0; row < ui_.keywordFields.size(); ++row)
        for (QLineEdit* field : {ui_.keywordFields[row], ui_.linkFields[row]})
            connect(field, &QLineEdit::textChanged, this, enableSave);
    for (QCheckBox* box : ui_.switches())
        connect(box, &QCheckBox::toggled, this, enableSave);
    // The frequency field goes through normalizeFrequency(), which also turns the save button on.
    connect(ui_.frequencyField, &QLineEdit::textChanged, this, &SettingsPanel::normalizeFrequency);
    connect(ui_.saveSettingsButton, &QPushButton::clicked, this, &SettingsPanel::save);

    // A tab is chosen by a left click or from the keyboard; a left click on
    // the tab already chosen counts too. Other buttons choose nothing.
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) { chooseTab(index + 1); });
    tabs_->tabBar()->installEventFilter(this);
    connect(ui_.articleViewTimer, &QTimer::timeout, this, &SettingsPanel::beginArticleView);
    connect(ui_.settingsViewTimer, &QTimer::timeout, this, &SettingsPanel::beginSettingsView);
    connect(ui_.slideDownTimer, &QTimer::timeout, this, &SettingsPanel::slideDownStep);
    connect(ui_.slideUpTimer, &QTimer::timeout, this, &SettingsPanel::slideUpStep);
}

settings::PanelValues SettingsPanel::values() const {
    settings::PanelValues values;
    // Rows of keyword and link fields fill the matching rows of the values. Switches are read in
    // the order switches() gives them.
    for (std::size_t row = 0; row < values.keywords.size(); ++row) {
        values.keywords[row] = ui_.keywordFields[row]->text();
        values.links[row] = ui_.linkFields[row]->text();
    }
    values.frequency = ui_.frequencyField->text();
    for (std::size_t i = 0; i < values.switches.size(); ++i)
        values.switches[i] = ui_.switches()[i]->isChecked();
    return values;
}

// Only the keyword fields count, not the links. Each is trimmed, and blank fields are skipped, so
// row gaps close up.
QStringList SettingsPanel::keywords() const {
    QStringList words;
    for (const QLineEdit* field : ui_.keywordFields)
        if (!field->text().trimmed().isEmpty())
            words << field->text().trimmed();
    return words;
}

// at() checks the row against the field arrays. The frequency kind and any kind outside the switch
// give the frequency field.
QLineEdit* SettingsPanel::fieldOf(settings::KeywordValue value) const {
    switch (value.kind) {
        case settings::KeywordValue::Kind::Keyword:
            return ui_.keywordFields.at(value.row);
        case settings::KeywordValue::Kind::Link:
            return ui_.linkFields.at(value.row);
        case settings::KeywordValue::Kind::Frequency:
            break;
    }
    return ui_.frequencyField;
}

void SettingsPanel::fill(const store::Store& store) {
    // The keyword rows and the switch rows are read in separate tolerated() calls, so each read is
    // handled on its own.
    tolerated([&] {
        for (const auto& assignment : settings::keywordFieldAssignments(store.readKeyRows()))
            fieldOf(assignment.value)->setText(assignment.text);
    });
    tolerated([&] {
        for (const auto& assignment : settings::switchAssignments(store.readSetingRows()))
            ui_.switches().at(assignment.index)->setChecked(assignment.checked);
    });
}

void SettingsPanel::normalizeFrequency() {
    const QString normal = settings::normalizedFrequency(ui_.frequencyField->text());
    if (normal != ui_.frequencyField->text())
        ui_.frequencyField->setText(normal);  // runs this handler once more, on a normal text
    ui_.saveSettingsButton->setEnabled(true);
}

void SettingsPanel::save() {
    writeSettings();
}

// Returns whether the rows reached the store. The save button is turned off and prepareAhead()
// runs only on success.
bool SettingsPanel::writeSettings() {
    try {
        store_.require().saveSettings(settings::rowsToSave(values()));
    } catch (const store::StoreError& e) {
        context_.messages->inform(kNoticeTitle, QStringLiteral("设置没有保存。\n\n") + e.message(),
                                  MessageIcon::Critical);
        return false;
    }
    ui_.saveSettingsButton->setEnabled(false);
    store_.prepareAhead();
    context_.messages->inform(kNoticeTitle, QStringLiteral("成功保存！"), MessageIcon::Information);
    return true;
}

// Compares through rowsToSave() on both sides, so only differences that would be written count.
// With no store open, nothing counts as changed.
bool SettingsPanel::differFromStored() const {
    const store::Store* store = store_.get();
    if (!store)
        return false;
    try {
        return settings::rowsToSave(values()) !=
               settings::rowsToSave(settings::storedPanelValues(*store));
    } catch (const store::StoreError&) {
        return false;  // what cannot be read cannot be saved either
    }
}

// True lets the window close. Yes closes only if the save succeeds. Cancel, or any other answer,
// keeps the window open.
bool SettingsPanel::mayCloseWithSettingsAsTheyAre() {
    if (!differFromStored())
        return true;
    switch (
        context_.messages->askYesNoCancel(kNoticeTitle, QStringLiteral("设置已修改，是否保存？"))) {
        case Answer::Yes:
            return writeSettings();
        case Answer::No:
            return true;
        default:
            return false;
    }
}

// Sees only left presses on the current tab; presses on other tabs change the index and reach
// chooseTab() through currentChanged. The event is never consumed, so the tab bar still handles
// it.
bool SettingsPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == tabs_->tabBar() && event->type() == QEvent::MouseButtonPress) {
        const auto* press = static_cast<QMouseEvent*>(event);
        const QTabBar* bar = tabs_->tabBar();
        const int tab = bar->tabAt(press->position().toPoint());
        if (press->button() == Qt::LeftButton && tab >= 0 && tab == bar->currentIndex())
            chooseTab(tab + 1);
    }
    return QObject::eventFilter(watched, event);
}

// Tab numbers start at 1, e.g. tab 1 gives "timer3" and tab 2 gives "timer4".
QString SettingsPanel::timerNameForTab(int tab) {
    return QStringLiteral("timer") + QString::number(tab + 2);
}

// Matches names without regard to case, so tab index 0 arrives as 1, looks for "timer3" and starts
// the direct child named "Timer3".
void SettingsPanel::chooseTab(int tab) {
    const QString name = timerNameForTab(tab);
    for (QTimer* timer : findChildren<QTimer*>(Qt::FindDirectChildrenOnly))
        if (timer->objectName().compare(name, Qt::CaseInsensitive) == 0)
            timer->start();
}

// Stops its own timer after one firing. From here the slide runs on the step timers that
// showSlide() starts.
void SettingsPanel::beginArticleView() {
    slide_.beginArticleView();
    ui_.articleViewTimer->stop();
    showSlide();
}

void SettingsPanel::beginSettingsView() {
    slide_.beginSettingsView();
    ui_.settingsViewTimer->stop();
    showSlide();
}

// Each tick moves the slide state one step. showSlide() stops this timer once slide_ reports the
// slide down finished.
void SettingsPanel::slideDownStep() {
    slide_.slideDownTick();
    showSlide();
}

void SettingsPanel::slideUpStep() {
    slide_.slideUpTick();
    showSlide();
}

void SettingsPanel::stopSliding() {
    for (QTimer* timer :
         {ui_.articleViewTimer, ui_.settingsViewTimer, ui_.slideDownTimer, ui_.slideUpTimer})
        timer->stop();
}

// Every control that shows and hides with the panel: the switches, the save button, the frame and
// frequency row, and each keyword row's labels and fields.
std::vector<QWidget*> SettingsPanel::panel() const {
    const auto& c = ui_;
    std::vector<QWidget*> panel{c.stripHtmlCheck,     c.insertKeywordsCheck, c.perClauseCheck,
                                c.saveSettingsButton, c.keywordFrame,        c.frequencyLabel,
                                c.frequencyHint,      c.frequencyField};
    for (std::size_t row = 0; row < c.keywordFields.size(); ++row)
        panel.insert(panel.end(), {c.keywordLabels[row], c.linkLabels[row], c.keywordFields[row],
                                   c.linkFields[row]});
    return panel;
}

void SettingsPanel::showSlide() {
    // slide_ works in twips; pixels() turns them into window pixels.
    slidingEditor_->move(pixels(slide_.left()), pixels(slide_.top()));
    slidingEditor_->setVisible(slide_.editorVisible());
    for (QWidget* control : panel())
        control->setVisible(slide_.panelVisible());
    if (slide_.disabledSave())
        ui_.saveSettingsButton->setEnabled(false);
    // A running timer is not started again, because QTimer::start() would restart its interval and
    // delay the next step.
    auto run = [](QTimer* timer, bool running) {
        if (running && !timer->isActive())
            timer->start();
        else if (!running)
            timer->stop();
    };
    run(ui_.slideDownTimer, slide_.slidingDown());
    run(ui_.slideUpTimer, slide_.slidingUp());
}

}  // namespace zv::shell
