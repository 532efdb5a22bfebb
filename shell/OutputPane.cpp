// The output pane: rewriting into the output editor, the view switch, the
// command row, and what a rewrite did: the replacements and keywords in
// colour, the line of figures, the tooltips and the commands on a replacement.
#include "shell/OutputPane.h"

#include "rewrite/Batch.h"
#include "settings/Preferences.h"
#include "shell/Appearance.h"
#include "shell/DemoTexts.h"
#include "shell/EditorText.h"
#include "shell/Layout.h"
#include "shell/ReplacementHighlighter.h"
#include "shell/WindowStore.h"
#include "util/Tolerated.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>
#include <QToolTip>

namespace zv::shell {

namespace {

using layout::autoSizeLabel;
using layout::placed;
using rewrite::OutputView;
using rewrite::RewriteSpan;

// The view button offers the other view.
QString viewButtonCaption(OutputView view) {
    // The caption names the view a press switches to, so the text view shows "HTML".
    return view == OutputView::Text ? QStringLiteral("HTML") : QStringLiteral("文本");
}

// "替换 N 处（M 个词条），改写率 X%，插入关键词 K 个", and by words
// "；按词替换：跳过 S 处会拆开词语的替换".
QString reportLine(const rewrite::RewriteFigures& f) {
    // The change rate is shown with one decimal, e.g. 12.345 as 12.3.
    QString line = QStringLiteral("替换 %1 处（%2 个词条），改写率 %3%，插入关键词 %4 个")
                       .arg(f.replacements)
                       .arg(f.entries)
                       .arg(f.changeRate(), 0, 'f', 1)
                       .arg(f.keywords);
    // The skipped count is told only when rewriting by words, the only case it applies to.
    if (f.byWords)
        line += QStringLiteral("；按词替换：跳过 %1 处会拆开词语的替换").arg(f.skippedInsideWords);
    return line;
}

}  // namespace

// The pane is a child of window, which owns it. Controls are built before the connections that
// need them; the viewport filter serves the tooltips of replacements.
OutputPane::OutputPane(QWidget* window, WindowStore& store, const AppContext& context)
    : QObject(window), store_(store), context_(context) {
    buildControls(window);
    buildChoices(window);
    connect(ui_.generateButton, &QPushButton::clicked, this, &OutputPane::generateClicked);
    connect(ui_.viewButton, &QPushButton::clicked, this, &OutputPane::viewSwitchClicked);
    connect(ui_.copyButton, &QPushButton::clicked, this, &OutputPane::copy);
    connect(ui_.clearButton, &QPushButton::clicked, this, &OutputPane::clearClicked);
    QTextDocument* document = ui_.outputEditor->document();
    // These two signals keep the line of figures in step with the undo history: contentsChanged
    // picks the line to show, undoCommandAdded drops lines of undone steps.
    connect(document, &QTextDocument::contentsChanged, this, &OutputPane::outputChanged);
    connect(document, &QTextDocument::undoCommandAdded, this, &OutputPane::stepAdded);
    ui_.outputEditor->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ui_.outputEditor, &QWidget::customContextMenuRequested, this, &OutputPane::showMenu);
    ui_.outputEditor->viewport()->installEventFilter(this);
}

OutputPane::~OutputPane() = default;

void OutputPane::buildControls(QWidget* window) {
    auto& c = ui_;
    c.outputLabel =
        autoSizeLabel(window, "Label2", QStringLiteral("伪原创："), {360, 3960, 780, 180});
    c.outputLabel->setFont(songFont(12, true));
    c.outputLabel->adjustSize();
    // In the free space right of "伪原创：".
    c.reportLabel = placed(new QLabel(window), "rewriteReport", {1320, 3930, 9015, 255});
    // Plain text, since a note can carry a word taken from the article.
    c.reportLabel->setTextFormat(Qt::PlainText);
    c.reportLabel->setFont(songFont(12));
    c.outputEditor = layout::editor(window, "RichTextBox2", {177, 4200, 10215, 3495},
                                    QColor(192, 255, 192), demoOutput());
    c.generateButton = placed(new QPushButton(QStringLiteral("生成伪原创"), window), "Command2",
                              {3720, 7800, 1095, 375});
    c.copyButton = placed(new QPushButton(QStringLiteral("复 制"), window), "Command3",
                          {5040, 7800, 1095, 375});
    c.clearButton = placed(new QPushButton(QStringLiteral("清 空"), window), "Command4",
                           {6360, 7800, 1095, 375});
    c.viewButton = placed(new QPushButton(viewButtonCaption(view_), window), "Command1",
                          {7680, 7800, 1095, 375});
}

void OutputPane::buildChoices(QWidget* window) {
    // The highlighter belongs to the output editor and starts with no spans.
    highlighter_ = new ReplacementHighlighter(ui_.outputEditor);
    highlight_ = layout::windowAction(window, QStringLiteral("标出替换和关键词"),
                                      {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_H)});
    highlight_->setCheckable(true);
    // Checked until showStoredChoices reads the library's choice.
    highlight_->setChecked(true);
    // triggered comes only from the user, not from setChecked, so showing a stored choice never
    // writes it back.
    connect(highlight_, &QAction::triggered, this, [this](bool shown) {
        setHighlightShown(shown);
        keepChoice([shown](store::Store& store) { settings::storeHighlight(store, shown); });
    });
    rewriteByWords_ = layout::windowAction(window, QStringLiteral("按词替换"),
                                           {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_W)});
    rewriteByWords_->setCheckable(true);
    rewriteByWords_->setToolTip(
        QStringLiteral("只替换文章中完整的词，不替换词语中间的字，例如不把“许可证”改成“答应证”"));
    connect(rewriteByWords_, &QAction::triggered, this, [this](bool byWords) {
        keepChoice(
            [byWords](store::Store& store) { settings::storeRewriteByWords(store, byWords); });
    });
}

// A choice kept is a write to the store, which the compiled library is
// checked against: prepared again at once, the next rewrite need not wait.
void OutputPane::keepChoice(const std::function<void(store::Store&)>& keep) {
    store::Store* store = store_.get();
    // Without a store the choice lives only in the action until another is shown.
    if (!store)
        return;
    tolerated([&] { keep(*store); });
    store_.prepareAhead();
}

QString OutputPane::text() const {
    return editorText(ui_.outputEditor);
}

void OutputPane::showStoredChoices(const store::Store& store) {
    setHighlightShown(settings::storedHighlight(store));
    setRewriteByWords(settings::storedRewriteByWords(store));
}

void OutputPane::setHighlightShown(bool shown) {
    highlight_->setChecked(shown);
    highlighter_->setVisible(shown);
}

void OutputPane::setRewriteByWords(bool byWords) {
    rewriteByWords_->setChecked(byWords);
}

std::shared_ptr<const rewrite::WordSegmenter> OutputPane::segmenter() const {
    if (!rewriteByWords_->isChecked())
        return nullptr;
    // Read at each rewrite attempt, so the checkbox counts as it is at the moment of generating.
    return rewrite::programSegmenter(context_.segmentationFolder());
}

void OutputPane::setBusy(bool busy) {
    ui_.generateButton->setEnabled(!busy);
    ui_.generateButton->setText(busy ? QStringLiteral("正在生成·") : QStringLiteral("生成伪原创"));
    // The rewrite runs on this thread, so without an immediate repaint the busy caption would only
    // be drawn after it ended.
    if (busy)
        ui_.generateButton->repaint();  // show the busy caption before the work starts
}

void OutputPane::rewrite(const QString& article, const rewrite::RewriteOptions& options) {
    setBusy(true);
    rewrite::RewriteRequest request;
    request.source = article;
    request.options = options;
    // The view shown now decides whether the result comes out as HTML.
    request.htmlView = view_ == OutputView::Html;
    std::shared_ptr<const rewrite::SubstitutionLibrary> library;
    try {
        const rewrite::RewriteResult result = rewriteWith(request, library);
        // rewrittenWith_ changes only on success: after a failure, the spans still shown keep
        // pointing at the library they came from.
        rewrittenWith_ = std::move(library);
        showResult(result);
    } catch (...) {
        // Every failure lands here, so setBusy(false) is still reached.
        tellFailure(std::current_exception());
    }
    setBusy(false);
}

// The cache prepares a library found damaged again from the database.
rewrite::RewriteResult OutputPane::rewriteWith(
    const rewrite::RewriteRequest& request,
    std::shared_ptr<const rewrite::SubstitutionLibrary>& library) {
    // Each attempt takes the compiled library, the segmenter and the protected words afresh, so a
    // retry after damage uses the library prepared again. The request is copied per attempt
    // because rewriteTraced consumes it.
    return rewrite::retriedIfDamaged([&] {
        library = store_.compiled();
        rewrite::RewriteRequest attempted = request;
        attempted.segmenter = segmenter();
        attempted.protectedWords = store_.require().protectedWords();
        return rewrite::rewriteTraced(std::move(attempted), *library, *context_.random);
    });
}

void OutputPane::tellFailure(const std::exception_ptr& failure) {
    auto tell = [this](const QString& text, MessageIcon icon) {
        context_.messages->inform(kNoticeTitle, text, icon);
    };
    // Rethrowing sorts the failure by type; handlers are tried in order, so the std::exception
    // case only takes what none above it matched.
    try {
        std::rethrow_exception(failure);
    } catch (const store::StoreError& e) {
        tell(QStringLiteral("无法读取词库，没有生成伪原创。\n\n") + e.message(),
             MessageIcon::Critical);
    } catch (const rewrite::MissingReplacementError& e) {
        tell(rewrite::missingReplacementMessage(e.word()) +
                 QStringLiteral("，没有生成伪原创。\n"
                                "请用“修 改”给这个词条一个替换词，或者删除它，然后再生成。"),
             MessageIcon::Warning);
    } catch (const rewrite::DamagedImageError& e) {
        tell(QStringLiteral("没有生成伪原创。\n\n") + rewrite::damagedImageReason(e),
             MessageIcon::Critical);
    } catch (const rewrite::SegmenterError& e) {
        tell(QStringLiteral("没有生成伪原创。\n\n") + e.message() +
                 QStringLiteral("\n也可以在右键菜单里关掉“按词替换”再生成。"),
             MessageIcon::Critical);
    } catch (const std::exception&) {
        tell(QStringLiteral("这篇文章太长或太复杂，没有生成伪原创。\n"
                            "请把它分成几段，分别生成。"),
             MessageIcon::Warning);
    }
}

void OutputPane::showResult(const rewrite::RewriteResult& result) {
    // Forgotten first, so old spans never colour the new text, even when the new ones are not
    // shown.
    highlighter_->forget();
    replaceEditorText(ui_.outputEditor, result.output);
    // Recorded after the editor's new undo step, so the line is keyed by the step that produced
    // this output.
    addReport(reportLine(result.figures));
    // Kept for the spans' source offsets, which tooltips and protecting a word read.
    rewrittenArticle_ = result.article;
    // Only the text view shows the text the spans describe; and only while
    // the editor holds it as given (a text with stray paragraph separators
    // would not come back the same).
    if (result.textView == result.output && text() == result.output)
        highlighter_->show(result.output, result.spans);
    if (result.outcome == rewrite::RewriteResult::Outcome::NoKeyword)
        context_.messages->inform(kNoticeTitle, rewrite::noKeywordMessage(),
                                  MessageIcon::Information);
}

void OutputPane::switchView(const rewrite::RewriteOptions& options) {
    const QString output = text();
    if (view_ == OutputView::Text) {
        // Keywords are linked only when they are to be inserted. The changed text then clears the
        // colours through outputChanged.
        replaceEditorText(
            ui_.outputEditor,
            rewrite::textToHtml(output, options.insertKeywords ? &options.keywords : nullptr));
        view_ = OutputView::Html;
    } else {
        replaceEditorText(ui_.outputEditor, rewrite::htmlToTextWithoutLinks(output));
        view_ = OutputView::Text;
    }
    ui_.viewButton->setText(viewButtonCaption(view_));
}

void OutputPane::copy() {
    // The selection shows what is copied; the clipboard gets the whole text either way.
    ui_.outputEditor->selectAll();
    ui_.outputEditor->setFocus();
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(text());
}

void OutputPane::clear() {
    // One replacement of the text, so 清空 can be undone like any other edit.
    replaceEditorText(ui_.outputEditor, u"");
    // An empty line keyed to this step: the previous figures are not shown for the empty editor,
    // yet come back on undo.
    addReport(QString());
}

void OutputPane::addReport(const QString& line) {
    // Keyed by the undo count after the output was placed. For instance, lines kept at 3 and 4:
    // undoing once leaves 3 steps, and shownReport gives the first line.
    reports_.emplace_back(ui_.outputEditor->document()->availableUndoSteps(), line);
    ui_.reportLabel->setText(line);
}

QString* OutputPane::shownReport() {
    const int steps = ui_.outputEditor->document()->availableUndoSteps();
    // Searched from the newest, so the line is that of the latest step not above the current
    // count. The pointer is into reports_ and holds only until reports_ next changes.
    for (auto report = reports_.rbegin(); report != reports_.rend(); ++report)
        if (report->first <= steps)
            return &report->second;
    return nullptr;
}

// Compared by text, so a change that leaves the text as it was keeps the colours.
void OutputPane::outputChanged() {
    // Any change to the output (an edit, the view switch, 清空) leaves spans
    // that no longer fit: the colours go.
    if (highlighter_->hasSpans() && text() != highlighter_->text())
        highlighter_->forget();
    const QString* report = shownReport();
    ui_.reportLabel->setText(report ? *report : QString());
}

void OutputPane::stepAdded() {
    const int steps = ui_.outputEditor->document()->availableUndoSteps();
    // A line at or above the new count was recorded for a step that was undone and is now
    // replaced. E.g. lines at 3 and 4, undo to 3, then an edit: the count is 4 again and the line
    // at 4 goes.
    std::erase_if(reports_, [steps](const auto& report) { return report.first >= steps; });
}

void OutputPane::setMenuCommands(QList<QAction*> fileCommands, QList<QAction*> runCommands) {
    fileCommands_ = std::move(fileCommands);
    runCommands_ = std::move(runCommands);
}

// The editor's own menu (undo, cut, copy, paste, select all), the file
// commands, the pane's choices and what a replacement offers, the run commands.
void OutputPane::showMenu(const QPoint& at) {
    // The menu is owned here and deleted when exec returns.
    std::unique_ptr<QMenu> menu(ui_.outputEditor->createStandardContextMenu());
    menu->addSeparator();
    menu->addActions(fileCommands_);
    menu->addSeparator();
    menu->addAction(highlight_);
    menu->addAction(rewriteByWords_);
    // Adds nothing unless the point is on a replacement span.
    addReplacementActions(menu.get(), at);
    menu->addSeparator();
    menu->addActions(runCommands_);
    menu->exec(ui_.outputEditor->viewport()->mapToGlobal(at));
}

bool OutputPane::eventFilter(QObject* watched, QEvent* event) {
    // Only tooltips on the editor's viewport are taken over; every other event goes on as usual.
    if (watched == ui_.outputEditor->viewport() && event->type() == QEvent::ToolTip)
        return toolTipEvent(event);
    return QObject::eventFilter(watched, event);
}

std::pair<QString, QString> OutputPane::pairOfRow(std::int32_t row) const {
    // Valid only for spans of the last successful rewrite: rewrittenWith_ must be set and row must
    // lie inside its rows.
    const rewrite::LibraryImage& image = rewrittenWith_->image();
    const auto& entry = image.rows()[std::size_t(row)];
    return {image.string(entry.word).toString(), image.string(entry.replacement).toString()};
}

QString OutputPane::wordToProtect(const RewriteSpan& span) const {
    const QString source =
        rewrittenArticle_.mid(span.sourceBegin, span.sourceEnd - span.sourceBegin);
    // A span with no source text falls back to its row's word.
    return source.isEmpty() ? pairOfRow(span.row).first : source;
}

QString OutputPane::toolTipOf(const RewriteSpan& span) const {
    if (span.kind == RewriteSpan::Kind::Keyword)
        return QStringLiteral("插入的关键词");
    const auto [word, replacement] = pairOfRow(span.row);
    QString tip = shownOnOneLine(word) + QStringLiteral(" → ") + shownOnOneLine(replacement);
    // A span of size zero takes no source text.
    const QString source = rewrittenArticle_.mid(
        span.sourceBegin, span.size() == 0 ? 0 : span.sourceEnd - span.sourceBegin);
    if (source != word)  // a replacement that took in others beside it
        tip += QStringLiteral("\n原文：") + shownOnOneLine(source);
    return tip;
}

bool OutputPane::toolTipEvent(QEvent* event) {
    auto* help = static_cast<QHelpEvent*>(event);
    // With the colours hidden no tooltip shows, even over a span.
    const RewriteSpan* span = highlighter_->visible() ? highlighter_->spanAt(help->pos()) : nullptr;
    if (!span) {
        QToolTip::hideText();
        event->ignore();
        // Taken either way, so the viewport never shows a tooltip of its own.
        return true;
    }
    // Plain text: a word may hold markup of its own.
    QToolTip::showText(help->globalPos(),
                       QStringLiteral("<p style='white-space:pre'>") +
                           toolTipOf(*span).toHtmlEscaped().replace(u'\n', QStringLiteral("<br>")) +
                           QStringLiteral("</p>"),
                       ui_.outputEditor->viewport());
    return true;
}

void OutputPane::addReplacementActions(QMenu* menu, const QPoint& at) {
    const RewriteSpan* found = highlighter_->spanAt(at);
    // Keywords offer nothing here; only a replacement has a pair to modify and a source to
    // protect.
    if (!found || found->kind != RewriteSpan::Kind::Replacement)
        return;
    // Copied, since the actions run after the menu closes, when the highlighter may hold other
    // spans.
    const RewriteSpan span = *found;
    const auto [word, replacement] = pairOfRow(span.row);
    menu->addAction(QStringLiteral("修改此词条（%1 → %2）…")
                        .arg(shownOnOneLine(word), shownOnOneLine(replacement)),
                    this, [this, span] { modifyPairOf(span); });
    menu->addAction(QStringLiteral("不再替换此词（“%1”）").arg(shownOnOneLine(wordToProtect(span))),
                    this, [this, span] { protectWordOfReplacement(span); });
}

void OutputPane::modifyPairOf(const RewriteSpan& span) {
    // A refused write ends here, before any modify dialog is asked for.
    if (store_.refuseWrite())
        return;
    const auto [word, replacement] = pairOfRow(span.row);
    // The row goes with the pair, so the receiver can tell which library row is meant.
    emit modifyPairRequested(word, replacement, span.row);
}

void OutputPane::protectWordOfReplacement(const RewriteSpan& span) {
    const QString word = wordToProtect(span);
    try {
        store_.require().addProtectedWords({word});
    } catch (const store::StoreError& e) {
        context_.messages->inform(kNoticeTitle,
                                  QStringLiteral("没有加入保护词。\n\n") + e.message(),
                                  MessageIcon::Warning);
        return;
    }
    // Prepared again with the new protected word, so the next rewrite need not wait.
    store_.prepareAhead();
    const QString note =
        QStringLiteral("已把“%1”加入保护词：下次生成时不再替换它。").arg(shownOnOneLine(word));
    // The note takes the place of the line of the step shown, so undoing away from this output and
    // back shows the note, not the old figures.
    if (QString* report = shownReport())
        *report = note;
    ui_.reportLabel->setText(note);
}

}  // namespace zv::shell
