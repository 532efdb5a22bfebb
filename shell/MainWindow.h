#pragma once

#include "rewrite/Batch.h"
#include "shell/AppContext.h"
#include "shell/WindowStore.h"

#include <QPointer>
#include <QWidget>

class QAction;
class QTabWidget;

namespace zv::shell {

class BannerLine;
class BatchDialog;
class ServiceDialog;
class OutputPane;
class SettingsPanel;
class SourcePane;
class SplashWindow;
class WordListPanel;

// The main window, put together from its parts: the source editor and the
// settings panel that slides in its place under the tabs, the output pane
// below them, the word list on the right and the banner line at the foot.
// The window lays them out, carries what one part asks of another, and
// holds the commands that span parts: rewriting, the batch, the protected
// words.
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

    SourcePane& sourcePane() const { return *source_; }
    SettingsPanel& settingsPanel() const { return *settings_; }
    OutputPane& outputPane() const { return *output_; }
    WordListPanel& wordListPanel() const { return *wordList_; }
    BannerLine& bannerLine() const { return *banners_; }
    const store::Store* store() const { return store_.get(); }

    void rewrite();
    void clearEditors();
    // Files given on the command line or by a later start: one article into
    // the source editor; several files, or a folder, into the batch dialog.
    void openGivenFiles(const QStringList& paths);
    void saveResult();               // UTF-8 with LF line breaks
    void saveResultLikeTheSource();  // in the opened article's encoding and line breaks
    void showBatch();
    // Whether a batch is running; the word library may not change meanwhile.
    bool batchRunning() const;
    void showProtectedWords();
    // 本地接口服务…: the local rewrite service's dialog, kept with its service.
    void showService();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildParts();
    void connectParts();
    void buildCommands();
    void offerToCarryOverOldLibrary(const QString& path);
    void showArticleTitle(const QString& path);
    // The batch a batch dialog starts: the library as it is now, the panel as
    // it reads now or as stored, the output view asked for.
    std::optional<rewrite::BatchJob> batchJob(bool currentPanel, bool htmlView);
    // Refuses, with a message, a change to the word library during a batch.
    bool refuseDuringBatch();
    void unload();

    AppContext context_;
    WindowStore store_;
    QTabWidget* tabs_ = nullptr;
    SourcePane* source_ = nullptr;
    SettingsPanel* settings_ = nullptr;
    OutputPane* output_ = nullptr;
    WordListPanel* wordList_ = nullptr;
    BannerLine* banners_ = nullptr;
    QAction* saveLikeTheSource_ = nullptr;
    QPointer<BatchDialog> batch_;
    QPointer<ServiceDialog> service_;
    QPointer<SplashWindow> splash_;
};

}  // namespace zv::shell
