#pragma once

#include "rewrite/Batch.h"
#include "rewrite/Generate.h"
#include "rewrite/LibraryCache.h"
#include "settings/Slide.h"
#include "shell/AppContext.h"
#include "shell/WordListEntries.h"
#include "store/WordLibrary.h"
#include "web/Banners.h"

#include <QPointer>
#include <QWidget>
#include <array>
#include <memory>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QAction;
class QListView;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTimer;

namespace zv::shell {

// The preference that keeps whether replacements are shown in colour.
inline const QString kHighlightPreference = QStringLiteral("highlightReplacements");

class BatchDialog;
class ReplacementHighlighter;
class SplashWindow;

// Every control of the main window by its role. Each widget carries its name
// in the layout tables as its object name: MainWindowLayout.cpp places each
// one under that name, and the README lists the pairs.
struct MainWindowControls {
    QTabWidget* tabs;
    QPlainTextEdit* sourceEditor;

    // The settings panel.
    QCheckBox* stripHtmlCheck;       // 清除HTML代码
    QCheckBox* insertKeywordsCheck;  // 随机插入关键词
    QCheckBox* perClauseCheck;       // 超强替换
    QPushButton* saveSettingsButton;
    QGroupBox* keywordFrame;
    std::array<QLineEdit*, 5> keywordFields;  // keyword rows 1 to 5
    std::array<QLineEdit*, 5> linkFields;
    std::array<QLabel*, 5> keywordLabels;
    std::array<QLabel*, 5> linkLabels;
    QLabel* frequencyLabel;
    QLineEdit* frequencyField;
    QLabel* frequencyHint;

    QLabel* outputLabel;
    QLabel* reportLabel;  // what the last generation did, right of "伪原创："
    QPlainTextEdit* outputEditor;
    QPushButton* generateButton;
    QPushButton* copyButton;
    QPushButton* clearButton;
    QPushButton* viewButton;

    QLabel* wordListLabel;
    QListView* wordList;
    QLineEdit* findField;  // shown over the list while finding
    QLabel* wordCountLabel;
    QLabel* wordCount;
    QPushButton* addButton;
    QPushButton* modifyButton;
    QPushButton* deleteButton;

    QLabel* noticeLabel;
    QLabel* noticeBanner;
    QLabel* adLabel;
    QLabel* adBanner;

    QTimer* bannerScrollTimer;
    QTimer* secondNoticeReadTimer;
    QTimer* articleViewTimer;   // one-shot: begins the switch to the article
    QTimer* settingsViewTimer;  // one-shot: begins the switch to the settings
    QTimer* slideDownTimer;
    QTimer* slideUpTimer;
    QTimer* firstNoticeReadTimer;

    // The seven timers in the order the window stops them.
    std::array<QTimer*, 7> timers() const {
        return {bannerScrollTimer, secondNoticeReadTimer, articleViewTimer,    settingsViewTimer,
                slideDownTimer,    slideUpTimer,          firstNoticeReadTimer};
    }
};

// The main window: the source and output editors, the settings panel, the word
// list and the banner line.
class MainWindow : public QWidget {
    Q_OBJECT

public:
    explicit MainWindow(AppContext context, QWidget* parent = nullptr);
    ~MainWindow() override;

    static QString caption();

    // The load: banner defaults, the database, the word list, then the keyword
    // fields and option switches (whose failures are skipped), the source
    // editor's home position and the word count. Throws store::StoreError
    // when the database cannot be opened or its word list cannot be read.
    void load();
    // The splash window to close at unload if it is still there.
    void setSplash(SplashWindow* splash);

    const MainWindowControls& controls() const { return ui_; }
    const web::Banners& banners() const { return banners_; }
    const store::WordLibrary* connection() const { return library_.get(); }

    // The command row.
    void generate();
    void switchOutputView();
    void copyOutput();
    void clearEditors();

    // The word list.
    void addWord();
    void modifySelectedWord();
    void deleteSelectedWord();
    void modifyDoubleClickedWord();
    void showFind();
    void closeFind();
    void importWords();
    void exportWords();
    void carryOverOldLibrary();
    // The list and the count read anew from the library, nothing selected.
    void reloadWordList();

    // Articles as files.
    void openArticle();
    // Loads an article file into the source editor as one undoable edit;
    // false, after saying why, when the file is no article.
    bool loadArticle(const QString& path);
    // Files given on the command line or by a later start: one article into
    // the source editor; several files, or a folder, into the batch dialog.
    void openGivenFiles(const QStringList& paths);
    void saveResult();               // UTF-8 with LF line breaks
    void saveResultLikeTheSource();  // in the opened article's encoding and line breaks
    void showBatch();
    // Whether a batch is running; the word library may not change meanwhile.
    bool batchRunning() const;

    // What a generation did.
    void showProtectedWords();
    // Shows or hides the colours of replacements and keywords; remembered.
    void setHighlightShown(bool shown);
    // 按词替换 on or off, as the menu shows and the next rewrite does it.
    void setRewriteByWords(bool byWords);
    const ReplacementHighlighter& highlighter() const { return *highlighter_; }
    // Opens the modify dialog on the pair that made a replacement.
    void modifyPairOfReplacement(const rewrite::RewriteSpan& span);
    // Adds the stretch of the article that a replacement replaced to the
    // protected words.
    void protectWordOfReplacement(const rewrite::RewriteSpan& span);

    // The settings panel and the slide.
    void saveSettings();
    void normalizeFrequency();
    void chooseTab(int tab);  // tabs count from 1
    void beginArticleView();
    void beginSettingsView();
    void slideDownStep();
    void slideUpStep();

    // The banner line.
    void scrollBanners();
    void firstNoticeRead();
    void secondNoticeRead();
    void openNoticeLink();
    void openAdLink();
    // Applies a fetched announcement page; runs on the window's thread.
    void applyAnnouncement(const QString& page);

protected:
    void closeEvent(QCloseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void buildTabArea();
    void buildSettingsPanel();
    void buildOutputArea();
    void buildWordColumn();
    void buildBannerLine();
    void buildTimers();
    void offerToCarryOverOldLibrary(const QString& path);
    void fillWordList(const std::vector<store::ContentRow>& rows);
    void fillKeywordFields();
    void fillOptionSwitches();
    void showWordCount();
    void connectHandlers();
    // The settings panel's controls as they read now, saved or not.
    settings::PanelValues panelValues() const;
    // The connection, or a StoreError once it is closed.
    store::WordLibrary& openConnection() const;
    rewrite::GenerateRequest generateRequest() const;
    // The segmenter when rewriting by words, else null. Throws SegmenterError.
    std::shared_ptr<const rewrite::WordSegmenter> chosenSegmenter() const;
    rewrite::GenerateResult generateWith(
        std::shared_ptr<const rewrite::SubstitutionLibrary>& library);
    void runGenerate();
    void setGenerateBusy(bool busy);
    // Saves the panel as the save button does; false when the database refused.
    bool writeSettings();
    bool settingsDifferFromStored() const;
    // Asks before unsaved settings would be lost; false when the user stays.
    bool mayCloseWithSettingsAsTheyAre();
    void queryUnload();
    void unload();
    void connectSettingsHandlers();
    void connectWordListHandlers();
    void connectBannerHandlers();
    bool bannerEvent(QObject* watched, QEvent* event);
    bool tabBarEvent(QEvent* event);
    bool listDoubleClickEvent(QObject* watched, QEvent* event);
    void readAnnouncement();
    void openLink(const QString& link);
    void showSlide();
    std::vector<QWidget*> settingsPanel() const;
    // An action on its shortcuts from anywhere in the window, for the menus
    // too; and one that runs a command of the window.
    QAction* windowAction(const QString& text, const QList<QKeySequence>& keys);
    QAction* windowAction(const QString& text, const QList<QKeySequence>& keys,
                          void (MainWindow::*run)());
    // Whether the output shows HTML: the view button offers the text view.
    bool inHtmlView() const;
    void buildArticleActions();
    void showEditorMenu(QPlainTextEdit* editor, const QPoint& at);
    bool sourceDropEvent(QEvent* event);
    void writeResult(bool likeTheSource);
    // The batch a batch dialog starts: the library as it is now, the panel as
    // it reads now or as stored, the output view asked for.
    std::optional<rewrite::BatchJob> batchJob(bool currentPanel, bool htmlView);
    // Refuses, with a message, a change to the word library during a batch.
    bool refuseDuringBatch();
    void buildWordListActions();
    void showWordListMenu(const QPoint& at);
    bool findFieldEvent(QObject* watched, QEvent* event);
    void buildReportActions();
    void showRewriteReport(const rewrite::GenerateResult& result);
    bool outputToolTipEvent(QEvent* event);
    QString toolTipOf(const rewrite::RewriteSpan& span) const;
    void addReplacementActions(QMenu* menu, const QPoint& at);
    void outputTextChanged();
    // The word and replacement of a library row, as the last generation had them.
    std::pair<QString, QString> pairOfRow(std::int32_t row) const;
    // What protecting a replacement protects: the article's own text it
    // replaced, which is more than its row's word where replacements were
    // rewritten again.
    QString wordToProtect(const rewrite::RewriteSpan& span) const;
    // Starts compiling the word library again in the background after a
    // write of the window's own: any write changes the state the compiled
    // library is checked against, so the next generation would otherwise
    // wait for it.
    void prepareLibraryAhead();
    WordListContext wordListContext();
    // The selected entry, or nothing after telling the user to choose one.
    std::optional<int> requireSelectedEntry();

    AppContext context_;
    MainWindowControls ui_{};
    WordListModel wordEntries_;
    struct OpenedArticle {
        QString path;
        TextEncoding encoding;
        LineBreaks lineBreaks;
    };
    std::optional<OpenedArticle> opened_;
    struct ArticleActions {
        QAction* open;
        QAction* save;
        QAction* saveLikeTheSource;
        QAction* batch;
        QAction* generate;
    } articleActions_{};
    QPointer<BatchDialog> batch_;
    struct WordListActions {
        QAction* find;
        QAction* import;
        QAction* exportTo;
        QAction* carryOver;
        QAction* protectedWords;
    } wordListActions_{};
    QAction* highlightAction_ = nullptr;
    QAction* rewriteByWordsAction_ = nullptr;
    ReplacementHighlighter* highlighter_ = nullptr;
    // The library and article of the last generation, which its spans refer to.
    std::shared_ptr<const rewrite::SubstitutionLibrary> generatedWith_;
    QString generatedArticle_;
    std::unique_ptr<store::WordLibrary> library_;
    web::Banners banners_;
    rewrite::LibraryCache libraryCache_;
    QPointer<SplashWindow> splash_;
    settings::Slide slide_;
    std::shared_ptr<std::atomic<bool>> closing_ = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace zv::shell
