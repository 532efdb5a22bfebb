#pragma once

#include "rewrite/OutputView.h"
#include "rewrite/Rewrite.h"
#include "shell/AppContext.h"
#include "store/Store.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QWidget;

namespace zv::shell {

class ReplacementHighlighter;
class WindowStore;

// The output pane: the output editor with its view (text or HTML), the
// command row under it, what the last rewrite put where in colour, and
// the line of figures right of "伪原创：", which always describes what the
// editor shows, or is empty.
class OutputPane : public QObject {
    Q_OBJECT

public:
    struct Controls {
        QLabel* outputLabel;
        QLabel* reportLabel;  // the line of figures right of "伪原创："
        QPlainTextEdit* outputEditor;
        QPushButton* generateButton;
        QPushButton* copyButton;
        QPushButton* clearButton;
        QPushButton* viewButton;
    };

    // Builds the controls on `window`, adding the pane's commands to it.
    OutputPane(QWidget* window, WindowStore& store, const AppContext& context);
    ~OutputPane() override;

    const Controls& controls() const { return ui_; }
    QString text() const;
    rewrite::OutputView view() const { return view_; }
    const ReplacementHighlighter& highlighter() const { return *highlighter_; }

    // Generates from the article and the panel's values into the editor, in
    // the current view; a failure is told and changes nothing.
    void rewrite(const QString& article, const rewrite::RewriteOptions& options);
    // Into the other view; the panel's keywords are linked in HTML.
    void switchView(const rewrite::RewriteOptions& options);
    void copy();
    // Empties the editor as one undoable edit; the figures go with the text.
    void clear();

    // The choices the library keeps: colours shown, rewriting by words.
    void showStoredChoices(const store::Store& store);
    void setHighlightShown(bool shown);
    void setRewriteByWords(bool byWords);
    QAction* rewriteByWordsAction() const { return rewriteByWords_; }
    // The segmenter when rewriting by words, else null. Throws SegmenterError.
    std::shared_ptr<const rewrite::WordSegmenter> segmenter() const;

    // The window's commands for the editor's menu: the file commands after
    // the editor's own, the run commands last.
    void setMenuCommands(QList<QAction*> fileCommands, QList<QAction*> runCommands);
    // Adds the stretch of the article that a replacement replaced to the
    // protected words.
    void protectWordOfReplacement(const rewrite::RewriteSpan& span);

signals:
    void generateClicked();
    void viewSwitchClicked();
    void clearClicked();
    // The user asked to modify the pair that made a replacement.
    void modifyPairRequested(const QString& word, const QString& replacement, int row);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void keepChoice(const std::function<void(store::Store&)>& keep);
    void buildControls(QWidget* window);
    void buildChoices(QWidget* window);
    void setBusy(bool busy);
    rewrite::RewriteResult rewriteWith(
        const rewrite::RewriteRequest& request,
        std::shared_ptr<const rewrite::SubstitutionLibrary>& library);
    void tellFailure(const std::exception_ptr& failure);
    void showResult(const rewrite::RewriteResult& result);
    void addReport(const QString& line);
    // The line of the text the editor shows, if any.
    QString* shownReport();
    void outputChanged();
    void stepAdded();
    void showMenu(const QPoint& at);
    bool toolTipEvent(QEvent* event);
    QString toolTipOf(const rewrite::RewriteSpan& span) const;
    void addReplacementActions(QMenu* menu, const QPoint& at);
    void modifyPairOf(const rewrite::RewriteSpan& span);
    // The word and replacement of a library row, as the last rewrite had them.
    std::pair<QString, QString> pairOfRow(std::int32_t row) const;
    // What protecting a replacement protects: the article's own text it
    // replaced, which is more than its row's word where replacements were
    // rewritten again.
    QString wordToProtect(const rewrite::RewriteSpan& span) const;

    WindowStore& store_;
    AppContext context_;
    Controls ui_{};
    rewrite::OutputView view_ = rewrite::OutputView::Text;
    ReplacementHighlighter* highlighter_ = nullptr;
    QAction* highlight_ = nullptr;
    QAction* rewriteByWords_ = nullptr;
    QList<QAction*> fileCommands_;
    QList<QAction*> runCommands_;
    // The library and article of the last rewrite, which its spans refer to.
    std::shared_ptr<const rewrite::SubstitutionLibrary> rewrittenWith_;
    QString rewrittenArticle_;
    // The figures of each rewrite still in the editor's undo history, by
    // the undo steps the editor had right after it, in order; 清空 leaves an
    // empty line. The editor's text at any step is described by the last
    // line at or below it; undone and replaced by another step, a line goes.
    std::vector<std::pair<int, QString>> reports_;
};

}  // namespace zv::shell
