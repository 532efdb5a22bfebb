// The settings panel of the main window: the save button, the change handling
// of its fields and the slide that shows and hides it.
#include "settings/Frequency.h"
#include "settings/StoredSettings.h"
#include "shell/Form1.h"
#include "util/Text.h"
#include "util/Twips.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>

namespace zv::shell {

namespace {
// Positions of Timer3 to Timer6 in ui_.timers, matching the order in which buildControls fills the
// array.
enum TimerIndex { kTimer3 = 2, kTimer4 = 3, kTimer5 = 4, kTimer6 = 5 };
}  // namespace

void Form1::connectSettingsHandlers() {
    // Editing any keyword field or switch marks the panel as unsaved by enabling save.
    auto enableSave = [this] { ui_.Command9->setEnabled(true); };
    for (QLineEdit* field : {ui_.Text1, ui_.Text2, ui_.Text3, ui_.Text5, ui_.Text6, ui_.Text7,
                             ui_.Text8, ui_.Text9, ui_.Text10, ui_.Text11})
        connect(field, &QLineEdit::textChanged, this, enableSave);
    for (QCheckBox* box : {ui_.Check1, ui_.Check2, ui_.Check3})
        connect(box, &QCheckBox::toggled, this, enableSave);
    // The frequency field has its own handler because its text is normalised before save is
    // enabled.
    connect(ui_.Text12, &QLineEdit::textChanged, this, &Form1::Text12_Change);
    connect(ui_.Command9, &QPushButton::clicked, this, &Form1::Command9_Click);

    // A tab is chosen by a left click or from the keyboard; a left click on
    // the tab already chosen counts too. Other buttons choose nothing.
    connect(ui_.TabStrip1, &QTabWidget::currentChanged, this,
            [this](int index) { TabStrip1_Click(index + 1); });
    // currentChanged does not fire for a click on the tab that is already current, so the tab
    // bar's presses also go through tabBarEvent.
    ui_.TabStrip1->tabBar()->installEventFilter(this);
    connect(ui_.timers[kTimer3], &QTimer::timeout, this, &Form1::Timer3_Timer);
    connect(ui_.timers[kTimer4], &QTimer::timeout, this, &Form1::Timer4_Timer);
    connect(ui_.timers[kTimer5], &QTimer::timeout, this, &Form1::Timer5_Timer);
    connect(ui_.timers[kTimer6], &QTimer::timeout, this, &Form1::Timer6_Timer);
    // The slide timers tick every millisecond; the precise type keeps that interval rather than
    // letting it be coarsened.
    for (int t : {kTimer5, kTimer6})
        ui_.timers[std::size_t(t)]->setTimerType(Qt::PreciseTimer);
}

void Form1::Text12_Change() {
    // setText emits textChanged again. The nested call finds the text already normal, leaves it
    // alone, and so stops the recursion.
    const QString normal = settings::normalizedFrequency(ui_.Text12->text());
    if (normal != ui_.Text12->text())
        ui_.Text12->setText(normal);  // runs this handler once more, on a normal text
    ui_.Command9->setEnabled(true);
}

// The panel is saved as it reads now, through the open connection. On a StoreError the button
// stays enabled so the save can be retried; only a successful save disables it.
void Form1::Command9_Click() {
    try {
        openConnection().saveSettings(settings::rowsToSave(panelValues()));
    } catch (const store::StoreError& e) {
        context_.messages->inform(kNoticeTitle, QStringLiteral("设置没有保存。\n\n") + e.message(),
                                  MessageIcon::Critical);
        return;
    }
    ui_.Command9->setEnabled(false);
    context_.messages->inform(kNoticeTitle, QStringLiteral("成功保存！"), MessageIcon::Information);
}

// Only a left press on the tab that is already current is handled here, since a press on another
// tab reaches TabStrip1_Click through currentChanged. tabAt gives -1 off every tab. Returning
// false lets the tab bar still handle the press.
bool Form1::tabBarEvent(QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress) {
        const auto* press = static_cast<QMouseEvent*>(event);
        const QTabBar* bar = ui_.TabStrip1->tabBar();
        const int tab = bar->tabAt(press->position().toPoint());
        if (press->button() == Qt::LeftButton && tab >= 0 && tab == bar->currentIndex())
            TabStrip1_Click(tab + 1);
    }
    return false;
}

// The 1-based tab number is mapped to a timer name. Every timer whose object name matches it,
// ignoring case, is started; a name that matches none starts nothing.
void Form1::TabStrip1_Click(int selectedTab) {
    const QString name = settings::timerNameForTab(selectedTab);
    for (QTimer* timer : ui_.timers)
        if (timer->objectName().compare(name, Qt::CaseInsensitive) == 0)
            timer->start();
}

// The switch to the article begins once this one-shot timer fires, 12 ms after the tab choice.
void Form1::Timer3_Timer() {
    slide_.beginArticleView();
    ui_.timers[kTimer3]->stop();
    showSlide();
}

void Form1::Timer4_Timer() {
    slide_.beginSettingsView();
    ui_.timers[kTimer4]->stop();
    showSlide();
}

// Each tick moves the slide one step. showSlide stops this timer once the slide no longer reports
// sliding down.
void Form1::Timer5_Timer() {
    slide_.slideDownTick();
    showSlide();
}

void Form1::Timer6_Timer() {
    slide_.slideUpTick();
    showSlide();
}

// Visibility of every control listed here follows the slide. A panel control left off this list
// keeps whatever visibility buildControls gave it.
std::vector<QWidget*> Form1::settingsPanel() const {
    const auto& c = ui_;
    return {c.Check1,  c.Check2,  c.Check3,  c.Command9, c.Frame1,  c.Label1,  c.Label11,
            c.Label12, c.Label13, c.Label14, c.Label15,  c.Label16, c.Label17, c.Label18,
            c.Label19, c.Label20, c.Label21, c.Text1,    c.Text2,   c.Text3,   c.Text5,
            c.Text6,   c.Text7,   c.Text8,   c.Text9,    c.Text10,  c.Text11,  c.Text12};
}

// Draws the slide's state: the editor at its rounded pixel place, what is
// shown, and which slide timer runs.
void Form1::showSlide() {
    ui_.RichTextBox1->move(pixels(slide_.left()), pixels(slide_.top()));
    ui_.RichTextBox1->setVisible(slide_.editorVisible());
    for (QWidget* control : settingsPanel())
        control->setVisible(slide_.panelVisible());
    // The slide can only disable save here; enabling it is left to the change handlers.
    if (slide_.disabledSave())
        ui_.Command9->setEnabled(false);
    // start() on an active timer restarts its interval, so a running slide timer is left alone
    // rather than restarted on every draw.
    auto run = [](QTimer* timer, bool running) {
        if (running && !timer->isActive())
            timer->start();
        else if (!running)
            timer->stop();
    };
    run(ui_.timers[kTimer5], slide_.slidingDown());
    run(ui_.timers[kTimer6], slide_.slidingUp());
}

}  // namespace zv::shell
