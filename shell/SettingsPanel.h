#pragma once

#include "settings/PanelValues.h"
#include "settings/Slide.h"
#include "settings/StoredSettings.h"
#include "shell/AppContext.h"

#include <QObject>
#include <QStringList>
#include <array>
#include <vector>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTimer;
class QWidget;

namespace zv::shell {

class WindowStore;

// The settings panel: the three switches, the five keyword rows, the
// insertion frequency and the save button; and the slide that shows it in
// the source editor's place when the tab "设 置" is chosen, and back.
class SettingsPanel : public QObject {
    Q_OBJECT

public:
    struct Controls {
        QCheckBox* stripHtmlCheck;       // 清除HTML代码
        QCheckBox* insertKeywordsCheck;  // 随机插入关键词
        QCheckBox* perClauseCheck;       // 超强替换
        QPushButton* saveSettingsButton;
        QGroupBox* keywordFrame;
        std::array<QLineEdit*, settings::kKeywordRowCount> keywordFields;  // rows 1 to 5
        std::array<QLineEdit*, settings::kKeywordRowCount> linkFields;
        std::array<QLabel*, settings::kKeywordRowCount> keywordLabels;
        std::array<QLabel*, settings::kKeywordRowCount> linkLabels;
        QLabel* frequencyLabel;
        QLineEdit* frequencyField;
        QLabel* frequencyHint;
        QTimer* articleViewTimer;   // one-shot: begins the slide to the article
        QTimer* settingsViewTimer;  // one-shot: begins the slide to the settings
        QTimer* slideDownTimer;
        QTimer* slideUpTimer;

        std::array<QCheckBox*, settings::kSwitchCount> switches() const {
            return {stripHtmlCheck, insertKeywordsCheck, perClauseCheck};
        }
    };

    // Builds the controls on `window`; the tabs choose the view, and
    // `slidingEditor` is what slides away to show the panel.
    SettingsPanel(QWidget* window, QTabWidget* tabs, QWidget* slidingEditor, WindowStore& store,
                  const AppContext& context);

    const Controls& controls() const { return ui_; }
    // The controls as they read now, saved or not.
    settings::PanelValues values() const;
    rewrite::RewriteOptions options() const { return settings::rewriteOptionsOf(values()); }
    // The keywords typed, trimmed, without the empty ones.
    QStringList keywords() const;
    // The keyword rows and switches as the library stores them; a table that
    // cannot be read leaves its controls as they are.
    void fill(const store::Store& store);

    void save();
    // Asks before unsaved settings would be lost; false when the user stays.
    bool mayCloseWithSettingsAsTheyAre();

    // The slide's rule: a choice of tab `tab` (from 1) starts the panel's
    // timer named "timer" and the tab's number plus 2, in any letter case.
    static QString timerNameForTab(int tab);
    void chooseTab(int tab);
    void beginArticleView();
    void beginSettingsView();
    void slideDownStep();
    void slideUpStep();
    void stopSliding();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildSwitches(QWidget* window);
    void buildKeywordFrame(QWidget* window);
    void buildKeywordFields(QWidget* window);
    void buildTimers();
    void connectControls();
    QLineEdit* fieldOf(settings::KeywordValue value) const;
    void normalizeFrequency();
    // Saves as the save button does; false when the database refused.
    bool writeSettings();
    bool differFromStored() const;
    std::vector<QWidget*> panel() const;
    // Draws the slide's state: the editor at its rounded pixel place, what
    // is shown, and which slide timer runs.
    void showSlide();

    WindowStore& store_;
    AppContext context_;
    QTabWidget* tabs_;
    QWidget* slidingEditor_;
    Controls ui_{};
    settings::Slide slide_;
};

}  // namespace zv::shell
