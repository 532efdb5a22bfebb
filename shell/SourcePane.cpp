// The source editor of the main window and articles as files: opened into
// it (also by dropping them on it), results saved beside them.
#include "shell/SourcePane.h"

#include "rewrite/Articles.h"
#include "settings/Preferences.h"
#include "shell/DemoTexts.h"
#include "shell/DialogParts.h"
#include "shell/EditorText.h"
#include "shell/Layout.h"
#include "shell/WindowStore.h"
#include "util/Files.h"
#include "util/Tolerated.h"
#include "util/Twips.h"

#include <QDropEvent>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScrollBar>

namespace zv::shell {

namespace {

// The editor's home position, in twips.
constexpr double kHomeLeft = 177;

// Gives the first local-file URL among the dropped URLs and skips any that are not local files. It
// returns an empty string when there is no data, no URL or no local file, and the drop handler
// takes that to mean the drag is not a file.
QString localFileOf(const QMimeData* data) {
    if (!data || !data->hasUrls())
        return {};
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            return url.toLocalFile();
    return {};
}

}  // namespace

// Sets up the editor at x = -11111 twips, off the window, where it stays until moveHome brings it
// to kHomeLeft. The filter goes on the viewport, not the editor, because a QPlainTextEdit receives
// drag and drop events on its viewport.
SourcePane::SourcePane(QWidget* window, WindowStore& store, const AppContext& context)
    : QObject(window),
      store_(store),
      context_(context),
      editor_(layout::editor(window, "RichTextBox1", {-11111, 360, 10215, 3495},
                             QColor(255, 192, 255), demoArticle())) {
    // A custom menu policy lets showMenu build the editor's own menu and then append the window's
    // commands to it.
    editor_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(editor_, &QWidget::customContextMenuRequested, this, &SourcePane::showMenu);
    editor_->viewport()->installEventFilter(this);
}

QString SourcePane::text() const {
    return editorText(editor_);
}

void SourcePane::clear() {
    replaceEditorText(editor_, u"");
}

void SourcePane::moveHome() {
    editor_->move(pixels(kHomeLeft), editor_->y());
}

void SourcePane::setMenuCommands(QList<QAction*> fileCommands, QList<QAction*> rewriteCommands) {
    fileCommands_ = std::move(fileCommands);
    rewriteCommands_ = std::move(rewriteCommands);
}

// The editor's own menu (undo, cut, copy, paste, select all), then the
// window's commands.
void SourcePane::showMenu(const QPoint& at) {
    // createStandardContextMenu hands back a new menu that the caller owns. exec blocks until the
    // menu closes, and the unique_ptr then deletes the menu.
    std::unique_ptr<QMenu> menu(editor_->createStandardContextMenu());
    menu->addSeparator();
    // Until setMenuCommands has run, both lists are empty and only the two separators are added.
    menu->addActions(fileCommands_);
    menu->addSeparator();
    menu->addActions(rewriteCommands_);
    menu->exec(editor_->viewport()->mapToGlobal(at));
}

bool SourcePane::eventFilter(QObject* watched, QEvent* event) {
    // Only drag enter, drag move and drop on the viewport are taken here; every other event goes
    // on to the base filter.
    if (watched == editor_->viewport() &&
        (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove ||
         event->type() == QEvent::Drop))
        return dropEvent(event);
    return QObject::eventFilter(watched, event);
}

// Accepting DragEnter and DragMove for a file is what lets the drop arrive at all. Only the Drop
// event loads the file.
bool SourcePane::dropEvent(QEvent* event) {
    auto* drop = static_cast<QDropEvent*>(event);
    const QString file = localFileOf(drop->mimeData());
    if (file.isEmpty())
        return false;  // text dragged in stays the editor's business
    if (event->type() == QEvent::Drop)
        load(file);
    drop->acceptProposedAction();
    return true;
}

QString SourcePane::startFolder() const {
    // With no store open there is no remembered folder, so the dialogs start wherever the dialog
    // itself chooses.
    const store::Store* store = store_.get();
    return store ? settings::storedArticleFolder(*store) : QString();
}

// Written only when it changes: any write sends the compiled library to be
// prepared again.
void SourcePane::rememberFolderOf(const QString& path) {
    store::Store* store = store_.get();
    // Comparing with the stored folder keeps repeated saves in one folder from writing to the
    // store again.
    const QString folder = QFileInfo(path).absolutePath();
    if (!store || folder == startFolder())
        return;
    tolerated([&] { settings::storeArticleFolder(*store, folder); });
    store_.prepareAhead();
}

void SourcePane::open() {
    if (!context_.chooseFile)
        return;
    // The suggested name is the path of the article already opened, if there is one.
    FileQuestion question{FileQuestion::Kind::Open, QStringLiteral("打开文章"), kArticleFilter,
                          opened_ ? opened_->path : QString()};
    question.folder = startFolder();
    const QString path = context_.chooseFile(question);
    if (!path.isEmpty())
        load(path);
}

bool SourcePane::load(const QString& path) {
    // The article is read completely before anything changes. Any failure returns before the
    // editor or opened_ is touched, which is what the message promises.
    rewrite::Article article;
    try {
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
    replaceEditorText(editor_, article.text);
    showFromTheStart();
    // opened_ is set only after a successful read. saveResult reuses its encoding and line breaks.
    opened_ = OpenedArticle{path, article.encoding, article.lineBreaks};
    rememberFolderOf(path);
    emit articleOpened(path);
    return true;
}

// A new article is read from its beginning, whatever part of the text before
// it was in sight.
void SourcePane::showFromTheStart() {
    editor_->moveCursor(QTextCursor::Start);
    editor_->horizontalScrollBar()->setValue(0);
    editor_->verticalScrollBar()->setValue(0);
}

void SourcePane::saveResult(const QString& output, rewrite::OutputView view, bool likeTheArticle) {
    const bool html = view == rewrite::OutputView::Html;
    // For an opened /a/news.v2.txt the suggested names are "news.v2-伪原创.txt" or
    // "news.v2-伪原创.html", since completeBaseName drops only the last suffix.
    const QString base = opened_ ? QFileInfo(opened_->path).completeBaseName() + u'-' : QString();
    FileQuestion question{
        FileQuestion::Kind::Save, QStringLiteral("保存结果"),
        html ? QStringLiteral("网页 (*.html *.htm);;所有文件 (*)") : kArticleFilter,
        base + (html ? QStringLiteral("伪原创.html") : QStringLiteral("伪原创.txt"))};
    question.folder = startFolder();
    const QString path = chooseFileToSave(context_.chooseFile, *context_.messages, question);
    // An empty path means no file was chosen, so nothing is written.
    if (path.isEmpty())
        return;
    // When likeTheArticle is set but no article was opened, the result falls back to UTF-8 with LF
    // line breaks.
    const bool asOpened = likeTheArticle && opened_;
    const TextEncoding encoding = asOpened ? opened_->encoding : TextEncoding::Utf8;
    const LineBreaks breaks = asOpened ? opened_->lineBreaks : LineBreaks::Lf;
    // The check runs before the write, so an encoding that cannot hold the output leaves the
    // target file untouched.
    if (tellUnwritable(output, encoding))
        return;
    try {
        writeFileAtomically(path, rewrite::articleBytes(output, encoding, breaks));
    } catch (const FileError& e) {
        context_.messages->inform(
            kNoticeTitle, QStringLiteral("结果没有保存，原来的文件没有改变。\n\n") + e.message(),
            MessageIcon::Critical);
        return;
    }
    // The folder is remembered only after the write succeeded.
    rememberFolderOf(path);
}

// Returns true when it has told the user which characters the encoding lacks, and the save has to
// stop.
bool SourcePane::tellUnwritable(const QString& output, TextEncoding encoding) {
    const QString lacking = unencodable(output, encoding);
    if (lacking.isEmpty())
        return false;
    context_.messages->inform(kNoticeTitle,
                              QStringLiteral("原文的编码 %1 写不出结果中的这些字：%2\n"
                                             "没有保存。请用“保存结果”以 UTF-8 保存。")
                                  .arg(encodingName(encoding), lacking),
                              MessageIcon::Warning);
    return true;
}

}  // namespace zv::shell
