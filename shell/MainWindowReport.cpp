// What a generation did: the replacements and keywords in colour in the
// output editor, the line of figures right of "伪原创：", the tooltips and
// the commands on a replacement, and the protected words.
#include "settings/Preferences.h"
#include "shell/EditorText.h"
#include "shell/MainWindow.h"
#include "shell/ProtectedWordsDialog.h"
#include "shell/ReplacementHighlighter.h"
#include "shell/WordDialogs.h"
#include "util/ProgramFolder.h"
#include "util/Tolerated.h"

#include <QAction>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QToolTip>

namespace zv::shell {

namespace {

using rewrite::RewriteSpan;

// "替换 N 处（M 个词条），改写率 X%，插入关键词 K 个", and by words
// "；按词替换：跳过 S 处会拆开词语的替换".
QString reportLine(const rewrite::RewriteFigures& f) {
    // Builds the figures line from the counts. The rate has one decimal place, so replacements 3,
    // entries 2, rate 12.34 and keywords 1 give "替换 3 处（2 个词条），改写率 12.3%，插入关键词 1 个".
    QString line = QStringLiteral("替换 %1 处（%2 个词条），改写率 %3%，插入关键词 %4 个")
                       .arg(f.replacements)
                       .arg(f.entries)
                       .arg(f.changeRate(), 0, 'f', 1)
                       .arg(f.keywords);
    // The skipped count is added only for a generation by words. Without it, the figures stay
    // silent about skips.
    if (f.byWords)
        line += QStringLiteral("；按词替换：跳过 %1 处会拆开词语的替换").arg(f.skippedInsideWords);
    return line;
}

// A word as a tooltip or a menu shows it: line breaks and tabs made visible.
QString shown(QString word) {
    // "\r\n" is replaced before the single characters, so "a\r\nb" shows as "a⏎b". Replacing '\r'
    // and '\n' separately first would give "a⏎⏎b".
    return word.replace(QStringLiteral("\r\n"), QStringLiteral("⏎"))
        .replace(u'\n', u'⏎')
        .replace(u'\r', u'⏎')
        .replace(u'\t', u'⇥');
}

}  // namespace

// Puts the highlighter on the output editor and starts the highlight action checked. Watching the
// editor's viewport lets the window see the pointer's events over the text.
void MainWindow::buildReportActions() {
    highlighter_ = new ReplacementHighlighter(ui_.outputEditor);
    highlightAction_ = windowAction(QStringLiteral("标出替换和关键词"),
                                    {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_H)});
    highlightAction_->setCheckable(true);
    highlightAction_->setChecked(true);
    // Here `shown` is the action's checked state. It is stored as "1" or "0" only while a library
    // is open.
    connect(highlightAction_, &QAction::triggered, this, [this](bool shown) {
        setHighlightShown(shown);
        if (library_) {
            tolerated([&] {
                library_->setPreference(kHighlightPreference,
                                        shown ? QStringLiteral("1") : QStringLiteral("0"));
            });
            // The stored preference changes the library, so its preparation is started again.
            prepareLibraryAhead();
        }
    });
    rewriteByWordsAction_ =
        windowAction(QStringLiteral("按词替换"), {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_W)});
    rewriteByWordsAction_->setCheckable(true);
    rewriteByWordsAction_->setToolTip(
        QStringLiteral("只替换文章中完整的词，不替换词语中间的字，例如不把“许可证”改成“答应证”"));
    // Storing by words needs an open library. Unlike the highlight toggle, it starts no new
    // preparation.
    connect(rewriteByWordsAction_, &QAction::triggered, this, [this](bool byWords) {
        if (library_)
            tolerated([&] { settings::storeRewriteByWords(*library_, byWords); });
    });
    connect(ui_.outputEditor, &QPlainTextEdit::textChanged, this, &MainWindow::outputTextChanged);
    ui_.outputEditor->viewport()->installEventFilter(this);
}

// Keeps the action's check mark and the colours in step, whichever of them started the change.
void MainWindow::setHighlightShown(bool shown) {
    highlightAction_->setChecked(shown);
    highlighter_->setVisible(shown);
}

void MainWindow::setRewriteByWords(bool byWords) {
    rewriteByWordsAction_->setChecked(byWords);
}

// Returns null while replacing by words is off. Otherwise the segmenter comes from the segment
// folder, or from the program folder when that is empty.
std::shared_ptr<const rewrite::WordSegmenter> MainWindow::chosenSegmenter() const {
    if (!rewriteByWordsAction_->isChecked())
        return nullptr;
    return rewrite::programSegmenter(context_.segmentFolder.isEmpty() ? context_.programFolder
                                                                      : context_.segmentFolder);
}

// The old spans are dropped before the text is replaced. Otherwise the textChanged this
// replacement raises would compare the new text against them.
void MainWindow::showRewriteReport(const rewrite::GenerateResult& result) {
    highlighter_->forget();
    replaceEditorText(ui_.outputEditor, result.output);
    ui_.reportLabel->setText(reportLine(result.figures));
    generatedArticle_ = result.article;
    // Only the text view shows the text the spans describe; and only while
    // the editor holds it as given (a text with stray paragraph separators
    // would not come back the same).
    if (result.textView == result.output && editorText(ui_.outputEditor) == result.output)
        highlighter_->show(result.output, result.spans);
}

// Any other change to the output (an edit, the view switch, 清空) leaves
// spans that no longer fit: the colours go, the line of figures stays.
void MainWindow::outputTextChanged() {
    // The spans go only when the text really differs from the one they describe, so a textChanged
    // that leaves the same text keeps the colours.
    if (highlighter_->hasSpans() && editorText(ui_.outputEditor) != highlighter_->text())
        highlighter_->forget();
}

// Reads the pair from the image in generatedWith_, not from the word list. Its rows are the ones
// the spans name, even after the list has changed. The row must be a valid index into those rows.
std::pair<QString, QString> MainWindow::pairOfRow(std::int32_t row) const {
    const rewrite::LibraryImage& image = generatedWith_->image();
    const auto& entry = image.rows()[std::size_t(row)];
    return {image.string(entry.word).toString(), image.string(entry.replacement).toString()};
}

// A span with no source characters falls back to the pair's own word.
QString MainWindow::wordToProtect(const RewriteSpan& span) const {
    const QString source =
        generatedArticle_.mid(span.sourceBegin, span.sourceEnd - span.sourceBegin);
    return source.isEmpty() ? pairOfRow(span.row).first : source;
}

void MainWindow::prepareLibraryAhead() {
    if (library_)
        tolerated([&] { libraryCache_.prepareAhead(library_->path()); });
}

// A zero-size span takes an empty source. That empty source differs from any non-empty word, so
// its tip gets a "原文：" line.
QString MainWindow::toolTipOf(const RewriteSpan& span) const {
    if (span.kind == RewriteSpan::Kind::Keyword)
        return QStringLiteral("插入的关键词");
    const auto [word, replacement] = pairOfRow(span.row);
    QString tip = shown(word) + QStringLiteral(" → ") + shown(replacement);
    const QString source = generatedArticle_.mid(
        span.sourceBegin, span.size() == 0 ? 0 : span.sourceEnd - span.sourceBegin);
    if (source != word)  // a replacement that took in others beside it
        tip += QStringLiteral("\n原文：") + shown(source);
    return tip;
}

// The event counts as handled either way. With no span, or with the colours hidden, any shown tip
// is hidden and the event is ignored.
bool MainWindow::outputToolTipEvent(QEvent* event) {
    auto* help = static_cast<QHelpEvent*>(event);
    const RewriteSpan* span = highlighter_->visible() ? highlighter_->spanAt(help->pos()) : nullptr;
    if (!span) {
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    // Plain text: a word may hold markup of its own.
    QToolTip::showText(help->globalPos(),
                       QStringLiteral("<p style='white-space:pre'>") +
                           toolTipOf(*span).toHtmlEscaped().replace(u'\n', QStringLiteral("<br>")) +
                           QStringLiteral("</p>"),
                       ui_.outputEditor->viewport());
    // The tip text is escaped before the line breaks become <br>, and white-space:pre keeps the
    // word's spaces as they are.
    return true;
}

// Only replacement spans get commands; a keyword span adds nothing to the menu.
void MainWindow::addReplacementActions(QMenu* menu, const QPoint& at) {
    const RewriteSpan* found = highlighter_->spanAt(at);
    if (!found || found->kind != RewriteSpan::Kind::Replacement)
        return;
    // The span is copied because the actions run after the menu has closed, when the highlighter's
    // pointer may no longer hold.
    const RewriteSpan span = *found;
    const auto [word, replacement] = pairOfRow(span.row);
    menu->addAction(QStringLiteral("修改此词条（%1 → %2）…").arg(shown(word), shown(replacement)),
                    this, [this, span] { modifyPairOfReplacement(span); });
    menu->addAction(QStringLiteral("不再替换此词（“%1”）").arg(shown(wordToProtect(span))), this,
                    [this, span] { protectWordOfReplacement(span); });
}

void MainWindow::modifyPairOfReplacement(const RewriteSpan& span) {
    if (refuseDuringBatch())
        return;
    const auto [word, replacement] = pairOfRow(span.row);
    const QString display = store::displayForm(word, replacement);
    auto isThePair = [&](int entry) {
        return wordEntries_.entry(entry).original == word &&
               wordEntries_.entry(entry).display == display;
    };
    // The row's own place when the list has not changed since; else the first such pair.
    int entry = span.row < wordEntries_.entryCount() && isThePair(span.row) ? span.row : -1;
    for (int e = 0; entry < 0 && e < wordEntries_.entryCount(); ++e)
        if (isThePair(e))
            entry = e;
    // When no entry in the list matches, the user is told and no dialog opens.
    if (entry < 0) {
        context_.messages->inform(kNoticeTitle,
                                  QStringLiteral("词库里已经没有“%1 → %2”这个词条了。")
                                      .arg(shown(word), shown(replacement)),
                                  MessageIcon::Information);
        return;
    }
    // The entry is selected before the dialog opens on it.
    selectEntry(wordListContext(), entry);
    ModifyWordDialog dialog(wordListContext(), entry, this);
    dialog.exec();
}

// On a store error the user is warned and the figures line stays. On success the library is
// prepared again and the line states the protection.
void MainWindow::protectWordOfReplacement(const RewriteSpan& span) {
    const QString word = wordToProtect(span);
    try {
        openConnection().addProtectedWords({word});
    } catch (const store::StoreError& e) {
        context_.messages->inform(kNoticeTitle,
                                  QStringLiteral("没有加入保护词。\n\n") + e.message(),
                                  MessageIcon::Warning);
        return;
    }
    prepareLibraryAhead();
    ui_.reportLabel->setText(
        QStringLiteral("已把“%1”加入保护词：下次生成时不再替换它。").arg(shown(word)));
}

void MainWindow::showProtectedWords() {
    if (!library_)
        return;
    // The dialog is given a function, not a list. Each call reads the keyword fields afresh,
    // trimmed, skipping empty ones.
    ProtectedWordsDialog dialog(
        *library_, context_,
        [this] {
            QStringList words;
            for (const QLineEdit* field : ui_.keywordFields)
                if (!field->text().trimmed().isEmpty())
                    words << field->text().trimmed();
            return words;
        },
        this);
    dialog.exec();
    // After the dialog, whether or not it changed anything, the library is prepared again.
    prepareLibraryAhead();
}

}  // namespace zv::shell
