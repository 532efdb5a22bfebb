// Articles as files in the main window: opened into the source editor (also
// by dropping them on it), results saved from the output editor, a whole
// folder rewritten by the batch dialog; generate on Ctrl+Enter and F5.
#include "rewrite/Articles.h"
#include "rewrite/OutputView.h"
#include "settings/PanelValues.h"
#include "shell/BatchDialog.h"
#include "shell/DialogParts.h"
#include "shell/EditorText.h"
#include "shell/MainWindow.h"
#include "util/Files.h"

#include <QAction>
#include <QDropEvent>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>

namespace zv::shell {

namespace {

// A larger article would keep the window busy for long: it is for the batch.
constexpr qint64 kMaxArticleBytes = qint64(64) * 1024 * 1024;

// The first local file among the dropped URLs. The result is empty for null data, data without
// URLs, or only non-local URLs.
QString localFileOf(const QMimeData* data) {
    if (!data || !data->hasUrls())
        return {};
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            return url.toLocalFile();
    return {};
}

}  // namespace

// A window shortcut fires while any control in the window has focus. Adding the action to the
// window makes its keys work without a menu.
QAction* MainWindow::windowAction(const QString& text, const QList<QKeySequence>& keys) {
    auto* action = new QAction(text, this);
    action->setShortcuts(keys);
    action->setShortcutContext(Qt::WindowShortcut);
    addAction(action);
    return action;
}

// Overload that also runs the given member function on each trigger.
QAction* MainWindow::windowAction(const QString& text, const QList<QKeySequence>& keys,
                                  void (MainWindow::*run)()) {
    QAction* action = windowAction(text, keys);
    connect(action, &QAction::triggered, this, run);
    return action;
}

// Reads the view from the view button's caption: HTML view when it equals kHtmlViewCaption.
bool MainWindow::inHtmlView() const {
    return ui_.viewButton->text() == rewrite::kHtmlViewCaption;
}

void MainWindow::buildArticleActions() {
    // One QAction for each command, shared by the shortcuts and both editors' menus, so enabling
    // one enables it everywhere.
    articleActions_ = {
        windowAction(QStringLiteral("打开文章…"), {QKeySequence(Qt::CTRL | Qt::Key_O)},
                     &MainWindow::openArticle),
        windowAction(QStringLiteral("保存结果…"), {QKeySequence(Qt::CTRL | Qt::Key_S)},
                     &MainWindow::saveResult),
        windowAction(QStringLiteral("按原文的编码保存结果…"),
                     {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)},
                     &MainWindow::saveResultLikeTheSource),
        windowAction(QStringLiteral("批量伪原创…"), {QKeySequence(Qt::CTRL | Qt::Key_B)},
                     &MainWindow::showBatch),
        windowAction(QStringLiteral("生成伪原创"),
                     {QKeySequence(Qt::CTRL | Qt::Key_Return),
                      QKeySequence(Qt::CTRL | Qt::Key_Enter), QKeySequence(Qt::Key_F5)},
                     &MainWindow::generate),
    };
    articleActions_.saveLikeTheSource->setEnabled(false);  // until an article is opened
    // Custom menus let showEditorMenu append the commands to each editor's standard menu.
    for (QPlainTextEdit* editor : {ui_.sourceEditor, ui_.outputEditor}) {
        editor->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(editor, &QWidget::customContextMenuRequested, this,
                [this, editor](const QPoint& at) { showEditorMenu(editor, at); });
    }
    // A QPlainTextEdit receives drag and drop events on its viewport, so the filter sits there.
    ui_.sourceEditor->viewport()->installEventFilter(this);
}

// The editor's own menu (undo, cut, copy, paste, select all), then the
// commands for articles as files.
void MainWindow::showEditorMenu(QPlainTextEdit* editor, const QPoint& at) {
    // exec blocks until the menu closes; unique_ptr then deletes the menu. The source editor gets
    // open and rewrite-by-words. The output editor gets the saves, highlighting, rewrite-by-words
    // and the replacements for the word at the click point.
    std::unique_ptr<QMenu> menu(editor->createStandardContextMenu());
    menu->addSeparator();
    if (editor == ui_.sourceEditor) {
        menu->addAction(articleActions_.open);
        menu->addSeparator();
        menu->addAction(rewriteByWordsAction_);
    } else {
        menu->addAction(articleActions_.save);
        menu->addAction(articleActions_.saveLikeTheSource);
        menu->addSeparator();
        menu->addAction(highlightAction_);
        menu->addAction(rewriteByWordsAction_);
        addReplacementActions(menu.get(), at);
        menu->addSeparator();
    }
    menu->addAction(articleActions_.generate);
    menu->addAction(articleActions_.batch);
    menu->exec(editor->viewport()->mapToGlobal(at));
}

bool MainWindow::sourceDropEvent(QEvent* event) {
    // Takes drag events and drops alike. A drag with a local file is only accepted, so the pointer
    // shows that the drop is allowed; only the drop loads the file.
    auto* drop = static_cast<QDropEvent*>(event);
    const QString file = localFileOf(drop->mimeData());
    if (file.isEmpty())
        return false;  // text dragged in stays the editor's business
    if (event->type() == QEvent::Drop)
        loadArticle(file);
    drop->acceptProposedAction();
    // true consumes the event, so the editor does not insert the file's URL as text.
    return true;
}

void MainWindow::openArticle() {
    if (!context_.chooseFile)
        return;
    const QString path = context_.chooseFile({FileQuestion::Kind::Open, QStringLiteral("打开文章"),
                                              kArticleFilter, opened_ ? opened_->path : QString()});
    if (!path.isEmpty())
        loadArticle(path);
}

void MainWindow::openGivenFiles(const QStringList& paths) {
    if (paths.isEmpty())
        return;
    if (paths.size() == 1 && !QFileInfo(paths.first()).isDir()) {
        loadArticle(paths.first());
        return;
    }
    showBatch();
    batch_->addInputs(paths);
}

bool MainWindow::loadArticle(const QString& path) {
    rewrite::Article article;
    try {
        // Reads regular files only, up to 64 × 1024 × 1024 = 67,108,864 bytes. std::nullopt is
        // passed for the encoding. On any failure, return comes before the editor or opened_ is
        // touched.
        article =
            rewrite::readArticle(path, std::nullopt, kMaxArticleBytes, FileKinds::RegularOnly);
    } catch (const FileError& e) {
        context_.messages->inform(kNoticeTitle,
                                  QStringLiteral("无法打开这篇文章，原文没有改变。\n\n") +
                                      e.message() +
                                      (e.kind() == FileError::Kind::TooLarge
                                           ? QStringLiteral("\n这么大的文件请用“批量伪原创”处理。")
                                           : QString()),
                                  MessageIcon::Warning);
        return false;
    } catch (const NotTextError& e) {
        context_.messages->inform(
            kNoticeTitle,
            QStringLiteral("无法打开这篇文章，原文没有改变。\n\n%1：%2。").arg(path, e.reason()),
            MessageIcon::Warning);
        return false;
    }
    replaceEditorText(ui_.sourceEditor, article.text);
    // Keeps the encoding and line breaks read, for "save like the source".
    opened_ = OpenedArticle{path, article.encoding, article.lineBreaks};
    articleActions_.saveLikeTheSource->setEnabled(true);
    setWindowTitle(caption() + QStringLiteral(" — ") + QFileInfo(path).fileName());
    return true;
}

void MainWindow::saveResult() {
    writeResult(false);
}

void MainWindow::saveResultLikeTheSource() {
    // With no article opened, this writes UTF-8 with LF, the same as saveResult.
    writeResult(opened_.has_value());
}

void MainWindow::writeResult(bool likeTheSource) {
    const bool html = inHtmlView();
    // Suggested name: after opening "news.txt", the text view suggests "news-伪原创.txt" and the HTML
    // view "news-伪原创.html"; with no article it is "伪原创.txt" or "伪原创.html".
    const QString base = opened_ ? QFileInfo(opened_->path).completeBaseName() + u'-' : QString();
    const QString path = chooseFileToSave(
        context_.chooseFile, *context_.messages,
        {FileQuestion::Kind::Save, QStringLiteral("保存结果"),
         html ? QStringLiteral("网页 (*.html *.htm);;所有文件 (*)") : kArticleFilter,
         base + (html ? QStringLiteral("伪原创.html") : QStringLiteral("伪原创.txt"))});
    if (path.isEmpty())
        return;
    // likeTheSource is true only when opened_ holds an article, so opened_ is read only then.
    const TextEncoding encoding = likeTheSource ? opened_->encoding : TextEncoding::Utf8;
    const LineBreaks breaks = likeTheSource ? opened_->lineBreaks : LineBreaks::Lf;
    const QString text = editorText(ui_.outputEditor);
    // Characters the chosen encoding cannot write are listed and nothing is written, rather than
    // saving a changed text.
    if (const QString lacking = unencodable(text, encoding); !lacking.isEmpty()) {
        context_.messages->inform(kNoticeTitle,
                                  QStringLiteral("原文的编码 %1 写不出结果中的这些字：%2\n"
                                                 "没有保存。请用“保存结果”以 UTF-8 保存。")
                                      .arg(encodingName(encoding), lacking),
                                  MessageIcon::Warning);
        return;
    }
    try {
        writeFileAtomically(path, rewrite::articleBytes(text, encoding, breaks));
    } catch (const FileError& e) {
        context_.messages->inform(
            kNoticeTitle, QStringLiteral("结果没有保存，原来的文件没有改变。\n\n") + e.message(),
            MessageIcon::Critical);
    }
}

std::optional<rewrite::BatchJob> MainWindow::batchJob(bool currentPanel, bool htmlView) {
    rewrite::BatchJob job;
    try {
        store::WordLibrary& library = openConnection();
        // The prepared library is fetched before batchJobFor, but stored only afterwards, because
        // assigning job replaces all its fields.
        auto prepared = libraryCache_.get(library);
        job = rewrite::batchJobFor(
            library, currentPanel ? panelValues() : settings::storedPanelValues(library), htmlView);
        job.library = std::move(prepared);
        job.base.segmenter = chosenSegmenter();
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
    // A fresh seed each batch from the shared random source.
    job.seed = std::uint64_t(context_.random->below(std::numeric_limits<int>::max()));
    job.maxInputBytes = kMaxArticleBytes;
    return job;
}

void MainWindow::showBatch() {
    if (!batch_) {
        batch_ = new BatchDialog(
            *context_.messages, context_.chooseFile,
            [this](bool currentPanel, bool htmlView) { return batchJob(currentPanel, htmlView); },
            this);
        batch_->setHtmlView(inHtmlView());
    }
    batch_->show();
    batch_->raise();
    batch_->activateWindow();
}

bool MainWindow::batchRunning() const {
    return batch_ && batch_->running();
}

// Returns true to refuse the write, after telling the user that the batch uses the library as it
// was at its start.
bool MainWindow::refuseDuringBatch() {
    if (!batchRunning())
        return false;
    context_.messages->inform(kNoticeTitle,
                              QStringLiteral("批量伪原创正在进行，它用的是开始时的词库。"
                                             "请等它完成（或停止它）之后再修改词库。"),
                              MessageIcon::Information);
    return true;
}

}  // namespace zv::shell
