#pragma once

#include "rewrite/OutputView.h"
#include "shell/AppContext.h"
#include "util/TextCodec.h"

#include <QList>
#include <QObject>
#include <QString>
#include <optional>

class QAction;
class QPlainTextEdit;
class QWidget;

namespace zv::shell {

class WindowStore;

// The source editor and the article as a file: opened from the file dialog,
// dropped on the editor or given by a start, and shown from its start; the
// result saved beside it, in UTF-8 or in the article's own encoding. The
// file dialogs start in the folder of the article last opened or saved.
class SourcePane : public QObject {
    Q_OBJECT

public:
    // A larger article would keep the window busy for long: it is for the batch.
    static constexpr qint64 kMaxArticleBytes = qint64(64) * 1024 * 1024;

    // Builds the editor on `window`, outside it until the load brings it home.
    SourcePane(QWidget* window, WindowStore& store, const AppContext& context);

    QPlainTextEdit* editor() const { return editor_; }
    QString text() const;
    // Empties the editor as one undoable edit.
    void clear();
    // The editor's place in the article view.
    void moveHome();

    // The window's commands for the editor's menu: the file commands after
    // the editor's own, then the rewrite commands.
    void setMenuCommands(QList<QAction*> fileCommands, QList<QAction*> rewriteCommands);

    void open();
    // Loads an article file as one undoable edit; false, after saying why,
    // when the file is no article.
    bool load(const QString& path);
    bool hasArticle() const { return opened_.has_value(); }
    // Saves the output as UTF-8 with LF line breaks, or like the article
    // opened (its encoding and line breaks) when there is one.
    void saveResult(const QString& output, rewrite::OutputView view, bool likeTheArticle);

signals:
    void articleOpened(const QString& path);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool dropEvent(QEvent* event);
    void showMenu(const QPoint& at);
    void showFromTheStart();
    // Where the file dialogs start, and the folder they remember.
    QString startFolder() const;
    void rememberFolderOf(const QString& path);
    bool tellUnwritable(const QString& output, TextEncoding encoding);

    WindowStore& store_;
    AppContext context_;
    QPlainTextEdit* editor_;
    struct OpenedArticle {
        QString path;
        TextEncoding encoding;
        LineBreaks lineBreaks;
    };
    std::optional<OpenedArticle> opened_;
    QList<QAction*> fileCommands_;
    QList<QAction*> rewriteCommands_;
};

}  // namespace zv::shell
