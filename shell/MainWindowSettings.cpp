// The settings panel of the main window: the save button, the change handling
// of its fields and the slide that shows and hides it.
#include "settings/Frequency.h"
#include "settings/StoredSettings.h"
#include "shell/MainWindow.h"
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

// Every edit to a keyword, link or option control only enables the save button; nothing is written
// until saveSettings runs. The four timers drive the tab switch and the slide.
void MainWindow::connectSettingsHandlers() {
    auto enableSave = [this] { ui_.saveSettingsButton->setEnabled(true); };
    // Rows are counted by keywordFields, so linkFields must hold at least as many entries.
    for (std::size_t row = 0; row < ui_.keywordFields.size(); ++row)
        for (QLineEdit* field : {ui_.keywordFields[row], ui_.linkFields[row]})
            connect(field, &QLineEdit::textChanged, this, enableSave);
    for (QCheckBox* box : {ui_.stripHtmlCheck, ui_.insertKeywordsCheck, ui_.perClauseCheck})
        connect(box, &QCheckBox::toggled, this, enableSave);
    // No enableSave here: normalizeFrequency enables the button itself after rewriting the text.
    connect(ui_.frequencyField, &QLineEdit::textChanged, this, &MainWindow::normalizeFrequency);
    connect(ui_.saveSettingsButton, &QPushButton::clicked, this, &MainWindow::saveSettings);

    // A tab is chosen by a left click or from the keyboard; a left click on
    // the tab already chosen counts too. Other buttons choose nothing.
    connect(ui_.tabs, &QTabWidget::currentChanged, this,
            [this](int index) { chooseTab(index + 1); });
    // currentChanged fires only when the index changes, so a press on the tab already chosen is
    // seen through this filter instead (see tabBarEvent).
    ui_.tabs->tabBar()->installEventFilter(this);
    connect(ui_.articleViewTimer, &QTimer::timeout, this, &MainWindow::beginArticleView);
    connect(ui_.settingsViewTimer, &QTimer::timeout, this, &MainWindow::beginSettingsView);
    connect(ui_.slideDownTimer, &QTimer::timeout, this, &MainWindow::slideDownStep);
    connect(ui_.slideUpTimer, &QTimer::timeout, this, &MainWindow::slideUpStep);
    // Precise timers keep each slide step close to its interval, so the slide moves at an even
    // pace.
    for (QTimer* timer : {ui_.slideDownTimer, ui_.slideUpTimer})
        timer->setTimerType(Qt::PreciseTimer);
}

void MainWindow::normalizeFrequency() {
    const QString normal = settings::normalizedFrequency(ui_.frequencyField->text());
    if (normal != ui_.frequencyField->text())
        ui_.frequencyField->setText(normal);  // runs this handler once more, on a normal text
    // Enabled even when the text was already normal, since any keystroke here counts as a change.
    ui_.saveSettingsButton->setEnabled(true);
}

void MainWindow::saveSettings() {
    writeSettings();
}

// Returns true only when the store took the rows; on a StoreError the button stays enabled and
// false keeps the window open in mayCloseWithSettingsAsTheyAre.
bool MainWindow::writeSettings() {
    try {
        openConnection().saveSettings(settings::rowsToSave(panelValues()));
    } catch (const store::StoreError& e) {
        context_.messages->inform(kNoticeTitle, QStringLiteral("设置没有保存。\n\n") + e.message(),
                                  MessageIcon::Critical);
        return false;
    }
    ui_.saveSettingsButton->setEnabled(false);
    prepareLibraryAhead();
    context_.messages->inform(kNoticeTitle, QStringLiteral("成功保存！"), MessageIcon::Information);
    return true;
}

// Both sides go through rowsToSave, so only differences that would change the saved rows count;
// with no library there is nothing to differ from.
bool MainWindow::settingsDifferFromStored() const {
    if (!library_)
        return false;
    try {
        return settings::rowsToSave(panelValues()) !=
               settings::rowsToSave(settings::storedPanelValues(*library_));
    } catch (const store::StoreError&) {
        return false;  // what cannot be read cannot be saved either
    }
}

// True lets the window close: 是 closes only if the save succeeded, 否 closes without saving, and
// any other answer keeps it open.
bool MainWindow::mayCloseWithSettingsAsTheyAre() {
    if (!settingsDifferFromStored())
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

// Always returns false, so the tab bar still handles every event. tabAt gives -1 off any tab; a
// press on another tab fails the currentIndex test and is left to currentChanged, so one click
// never chooses twice.
bool MainWindow::tabBarEvent(QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress) {
        const auto* press = static_cast<QMouseEvent*>(event);
        const QTabBar* bar = ui_.tabs->tabBar();
        const int tab = bar->tabAt(press->position().toPoint());
        if (press->button() == Qt::LeftButton && tab >= 0 && tab == bar->currentIndex())
            chooseTab(tab + 1);
    }
    return false;
}

// selectedTab counts from 1, as both callers pass index + 1. Every direct child timer whose name
// matches, ignoring case, is started; no match starts nothing.
void MainWindow::chooseTab(int selectedTab) {
    const QString name = settings::timerNameForTab(selectedTab);
    // The timer is found by its name, as the tab's number tells it.
    for (QTimer* timer : findChildren<QTimer*>(Qt::FindDirectChildrenOnly))
        if (timer->objectName().compare(name, Qt::CaseInsensitive) == 0)
            timer->start();
}

void MainWindow::beginArticleView() {
    slide_.beginArticleView();
    // Stopped at once, so one choice gives one firing; the slide timers are then started by
    // showSlide.
    ui_.articleViewTimer->stop();
    showSlide();
}

void MainWindow::beginSettingsView() {
    slide_.beginSettingsView();
    ui_.settingsViewTimer->stop();
    showSlide();
}

void MainWindow::slideDownStep() {
    // Each tick advances the slide state; showSlide then stops this timer once slidingDown turns
    // false.
    slide_.slideDownTick();
    showSlide();
}

void MainWindow::slideUpStep() {
    slide_.slideUpTick();
    showSlide();
}

// Four widgets per keyword row join the eight fixed ones, so keywordLabels and linkLabels must be
// as long as keywordFields.
std::vector<QWidget*> MainWindow::settingsPanel() const {
    const auto& c = ui_;
    std::vector<QWidget*> panel{c.stripHtmlCheck,     c.insertKeywordsCheck, c.perClauseCheck,
                                c.saveSettingsButton, c.keywordFrame,        c.frequencyLabel,
                                c.frequencyHint,      c.frequencyField};
    for (std::size_t row = 0; row < c.keywordFields.size(); ++row)
        panel.insert(panel.end(), {c.keywordLabels[row], c.linkLabels[row], c.keywordFields[row],
                                   c.linkFields[row]});
    return panel;
}

// Draws the slide's state: the editor at its rounded pixel place, what is
// shown, and which slide timer runs.
void MainWindow::showSlide() {
    ui_.sourceEditor->move(pixels(slide_.left()), pixels(slide_.top()));
    ui_.sourceEditor->setVisible(slide_.editorVisible());
    for (QWidget* control : settingsPanel())
        control->setVisible(slide_.panelVisible());
    // This only ever disables; the button is enabled again by an edit, not by the slide.
    if (slide_.disabledSave())
        ui_.saveSettingsButton->setEnabled(false);
    // QTimer::start restarts an active timer's interval, so a running timer is left alone rather
    // than pushed back.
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
