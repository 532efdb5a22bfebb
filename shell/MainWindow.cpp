/*
 * Builds the main window from its parts around one WindowStore, which each part gets at
 * construction. connectParts routes each part's requests to the others, and buildCommands adds the
 * window-wide shortcuts and editor menus. load must follow construction to open the library and
 * fill the parts. closeEvent lets the settings panel refuse first; unload then closes the store,
 * stops the banners, closes the splash and stops the settings slide. The batch and service dialogs
 * are made on first use and held in QPointers, which read null once a dialog is deleted. The
 * store's write guard refuses library changes while a batch runs.
 */
#include "shell/MainWindow.h"

#include "shell/BannerLine.h"
#include "shell/BatchDialog.h"
#include "shell/Layout.h"
#include "shell/OldLibraryAtStart.h"
#include "shell/OutputPane.h"
#include "shell/ProtectedWordsDialog.h"
#include "shell/ServiceDialog.h"
#include "shell/SettingsPanel.h"
#include "shell/SourcePane.h"
#include "shell/SplashWindow.h"
#include "shell/WordListPanel.h"
#include "shell/resources/Art.h"
#include "util/Files.h"
#include "util/ProgramFolder.h"
#include "util/Tolerated.h"
#include "util/Twips.h"

#include <QAction>
#include <QCloseEvent>
#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTabWidget>

namespace zv::shell {

// CustomizeWindowHint shows only the buttons listed, so the window has minimize and close but no
// maximize. context_ is moved in before store_ reads its programFolder, which relies on context_
// being declared before store_.
MainWindow::MainWindow(AppContext context, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      context_(std::move(context)),
      store_(context_.programFolder) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(caption());
    setWindowIcon(art::programIcon());
    setFixedSize(pixels(12765), pixels(8595));
    // The window deletes itself once a close is accepted.
    setAttribute(Qt::WA_DeleteOnClose);
    buildParts();
    connectParts();
    buildCommands();
}

// The parts go first, while the library they share is still there.
MainWindow::~MainWindow() {
    // The destructor body runs before the members are destroyed, so these parts go while store_
    // still exists. Deleting a child QObject also removes it from its parent, so the base class
    // does not delete it again.
    for (QObject* part :
         std::initializer_list<QObject*>{banners_, wordList_, output_, settings_, source_})
        delete part;
}

void MainWindow::setSplash(SplashWindow* splash) {
    splash_ = splash;
}

QString MainWindow::caption() {
    return QStringLiteral("ZorvaneSEO伪原创 - 版本号：") + kVersion;
}

// The parts in the order of the layout tables, which is the order they stack
// in: the tab strip behind every control, the keyword fields over their frame.
void MainWindow::buildParts() {
    // Twips: left 120, top 0, width 10335, height 3899. The tab pages are empty; the controls are
    // children of the window, built later so they stack above the strip.
    tabs_ = layout::placed(new QTabWidget(this), "TabStrip1", {120, 0, 10335, 3899});
    tabs_->addTab(new QWidget, QStringLiteral("原 文"));
    tabs_->addTab(new QWidget, QStringLiteral("设 置"));
    tabs_->setCurrentIndex(0);
    // source_ comes first because the settings panel is given its editor, and output_ needs it for
    // stackUnder.
    source_ = new SourcePane(this, store_, context_);
    settings_ = new SettingsPanel(this, tabs_, source_->editor(), store_, context_);
    output_ = new OutputPane(this, store_, context_);
    // The figures lie under every control that may pass over them (the
    // source editor on its way to the settings).
    output_->controls().reportLabel->stackUnder(source_->editor());
    wordList_ = new WordListPanel(this, store_, context_);
    banners_ = new BannerLine(this, caption(), context_);
    // The pen pointer belongs to the window's own surface; controls keep the
    // pointer of their kind.
    for (QWidget* child : findChildren<QWidget*>())
        if (!child->testAttribute(Qt::WA_SetCursor))
            child->setCursor(Qt::ArrowCursor);
    setCursor(art::penCursor());
}

void MainWindow::connectParts() {
    connect(output_, &OutputPane::generateClicked, this, &MainWindow::rewrite);
    connect(output_, &OutputPane::viewSwitchClicked, this,
            [this] { output_->switchView(settings_->options()); });
    connect(output_, &OutputPane::clearClicked, this, &MainWindow::clearEditors);
    connect(output_, &OutputPane::modifyPairRequested, wordList_, &WordListPanel::modifyPair);
    // store_.get() is null while no library is open; the settings are then left as they are.
    connect(wordList_, &WordListPanel::settingsCarriedOver, this, [this] {
        if (const store::Store* store = store_.get())
            settings_->fill(*store);
    });
    connect(wordList_, &WordListPanel::protectedWordsRequested, this,
            &MainWindow::showProtectedWords);
    connect(source_, &SourcePane::articleOpened, this, &MainWindow::showArticleTitle);
    // The guard returns true to refuse a write to the library.
    store_.setWriteGuard([this] { return refuseDuringBatch(); });
}

// The commands for articles as files, in the editors' menus and on their
// shortcuts from anywhere in the window; rewrite on Ctrl+Enter and F5.
void MainWindow::buildCommands() {
    // run may be a lambda or a member function pointer; connect takes either.
    auto command = [this](const QString& text, const QList<QKeySequence>& keys, auto run) {
        QAction* action = layout::windowAction(this, text, keys);
        connect(action, &QAction::triggered, this, run);
        return action;
    };
    QAction* open = command(QStringLiteral("打开文章…"), {QKeySequence(Qt::CTRL | Qt::Key_O)},
                            [this] { source_->open(); });
    QAction* save = command(QStringLiteral("保存结果…"), {QKeySequence(Qt::CTRL | Qt::Key_S)},
                            &MainWindow::saveResult);
    saveLikeTheSource_ = command(QStringLiteral("按原文的编码保存结果…"),
                                 {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)},
                                 &MainWindow::saveResultLikeTheSource);
    saveLikeTheSource_->setEnabled(false);  // until an article is opened
    QAction* batch = command(QStringLiteral("批量伪原创…"), {QKeySequence(Qt::CTRL | Qt::Key_B)},
                             &MainWindow::showBatch);
    QAction* rewrite = command(QStringLiteral("生成伪原创"),
                               {QKeySequence(Qt::CTRL | Qt::Key_Return),
                                QKeySequence(Qt::CTRL | Qt::Key_Enter), QKeySequence(Qt::Key_F5)},
                               &MainWindow::rewrite);
    QAction* service =
        command(QStringLiteral("本地接口服务…"), {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L)},
                &MainWindow::showService);
    // The source editor's menu gets open; the output editor's menu gets both saves. Both get
    // rewrite and batch.
    source_->setMenuCommands({open}, {output_->rewriteByWordsAction(), rewrite, batch, service});
    output_->setMenuCommands({save, saveLikeTheSource_}, {rewrite, batch, service});
}

void MainWindow::load() {
    banners_->restoreDefaults();
    QString path;
    try {
        // A path failure is rethrown as StoreError, so load throws only the error type its callers
        // expect.
        path = prepareLibraryPath(context_.programFolder);
    } catch (const FileError& e) {
        throw store::StoreError(store::StoreError::Kind::Failed, e.path(), e.reason());
    }
    // The old library is offered before the open, so a library carried over is what gets opened.
    offerToCarryOverOldLibrary(path);
    store_.open(path);
    store::Store& store = store_.require();
    // Not tolerated: a failure to read the entries ends load with the error.
    wordList_->fill(store.readContents());  // the rows go once the list has its entries
    // From here on a failing step is skipped.
    settings_->fill(store);
    tolerated([&] { source_->moveHome(); });
    tolerated([&] { wordList_->showCount(); });
    // An older file gets the tables of protected words and preferences;
    // where it cannot be written, it is read as it is.
    tolerated([&] { store.upgrade(); });
    output_->showStoredChoices(store);
    // So that the first rewrite finds the library ready.
    store_.prepareAhead();
}

void MainWindow::offerToCarryOverOldLibrary(const QString& path) {
    shell::offerToCarryOverOldLibrary(path, *context_.messages);
}

void MainWindow::rewrite() {
    output_->rewrite(source_->text(), settings_->options());
}

void MainWindow::clearEditors() {
    output_->clear();
    source_->clear();
}

void MainWindow::showArticleTitle(const QString& path) {
    saveLikeTheSource_->setEnabled(true);
    setWindowTitle(caption() + QStringLiteral(" — ") + QFileInfo(path).fileName());
}

// One file goes to the source editor. One folder, or two or more paths, go to the batch dialog,
// which showBatch creates first so batch_ is set.
void MainWindow::openGivenFiles(const QStringList& paths) {
    if (paths.isEmpty())
        return;
    if (paths.size() == 1 && !QFileInfo(paths.first()).isDir()) {
        source_->load(paths.first());
        return;
    }
    showBatch();
    batch_->addInputs(paths);
}

void MainWindow::saveResult() {
    source_->saveResult(output_->text(), output_->view(), false);
}

void MainWindow::saveResultLikeTheSource() {
    source_->saveResult(output_->text(), output_->view(), true);
}

// Each failure tells the user why, and returns nullopt so that the dialog does not start. Batch
// errors are shown as information, store and segmenter errors as critical.
std::optional<rewrite::BatchJob> MainWindow::batchJob(bool currentPanel, bool htmlView) {
    rewrite::BatchJob job;
    try {
        store::Store& store = store_.require();
        // Refused without keywords before the library is compiled for nothing.
        job = rewrite::batchJobFor(
            store, currentPanel ? settings_->options() : settings::storedRewriteOptions(store),
            htmlView);
        job.library = store_.compiled();
        job.base.segmenter = output_->segmenter();
    } catch (const rewrite::SegmenterError& e) {
        context_.messages->inform(kNoticeTitle,
                                  QStringLiteral("批量伪原创没有开始。\n\n") + e.message(),
                                  MessageIcon::Critical);
        return std::nullopt;
    } catch (const store::StoreError& e) {
        context_.messages->inform(
            kNoticeTitle, QStringLiteral("无法读取词库，批量伪原创没有开始。\n\n") + e.message(),
            MessageIcon::Critical);
        return std::nullopt;
    } catch (const rewrite::BatchError& e) {
        context_.messages->inform(kNoticeTitle, e.message(), MessageIcon::Information);
        return std::nullopt;
    }
    job.seed = std::uint64_t(context_.random->below(std::numeric_limits<int>::max()));
    // The same size cap as a single opened article.
    job.maxInputBytes = SourcePane::kMaxArticleBytes;
    return job;
}

void MainWindow::showBatch() {
    // Made once. Its HTML view is taken from the output pane when it is made.
    if (!batch_) {
        batch_ = new BatchDialog(
            *context_.messages, context_.chooseFile, storePreferences(store_),
            [this](bool currentPanel, bool htmlView) { return batchJob(currentPanel, htmlView); },
            this);
        batch_->setHtmlView(output_->view() == rewrite::OutputView::Html);
    }
    batch_->show();
    batch_->raise();
    batch_->activateWindow();
}

bool MainWindow::batchRunning() const {
    return batch_ && batch_->running();
}

// Returns true after telling the user, which refuses the write; false lets it go ahead.
bool MainWindow::refuseDuringBatch() {
    if (!batchRunning())
        return false;
    context_.messages->inform(kNoticeTitle,
                              QStringLiteral("批量伪原创正在进行，它用的是开始时的词库。"
                                             "请等它完成（或停止它）之后再修改词库。"),
                              MessageIcon::Information);
    return true;
}

// The settings panel's keywords are offered as protected words too.
void MainWindow::showProtectedWords() {
    store::Store* store = store_.get();
    if (!store)
        return;
    // Modal. prepareAhead afterwards prepares the library again after any change made in the
    // dialog.
    ProtectedWordsDialog dialog(
        *store, context_, [this] { return settings_->keywords(); }, this);
    dialog.exec();
    store_.prepareAhead();
}

void MainWindow::showService() {
    store::Store* store = store_.get();
    if (!store)
        return;
    if (!service_)
        service_ = new ServiceDialog(*store, context_.segmentationFolder(), this);
    service_->show();
    service_->raise();
    service_->activateWindow();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // A refusal keeps the window open and skips unload.
    if (!settings_->mayCloseWithSettingsAsTheyAre()) {
        event->ignore();
        return;
    }
    unload();
    event->accept();
}

void MainWindow::unload() {
    store_.close();
    banners_->stop();  // which ends an announcement read in progress
    if (splash_)
        splash_->close();
    settings_->stopSliding();
}

}  // namespace zv::shell
