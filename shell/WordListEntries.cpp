/*
 * Helpers that the word dialogs and the panel share. They map between view rows and entry numbers,
 * select entries, show the count and report refused writes.
 */
#include "shell/WordListEntries.h"

#include <QItemSelectionModel>
#include <QLabel>
#include <QListView>

namespace zv::shell {

std::optional<int> selectedEntry(const WordListContext& context) {
    const QModelIndexList selected = context.view->selectionModel()->selectedIndexes();
    if (selected.isEmpty())
        return std::nullopt;
    // The view's row is turned into an entry number through the model, since a filter shifts the
    // rows.
    const int entry = context.model->entryAt(selected.first().row());
    return entry < 0 ? std::nullopt : std::optional(entry);
}

void selectEntry(const WordListContext& context, int entry) {
    // A row of -1 means the filter hides the entry. Clearing the filter resets the model, so the
    // row is looked up again.
    if (context.model->rowOf(entry) < 0)
        context.model->setFilter(QString());
    const QModelIndex index = context.model->index(context.model->rowOf(entry));
    context.view->setCurrentIndex(index);
    context.view->scrollTo(index);
}

void clearSelection(QListView* view) {
    view->selectionModel()->clear();
}

void showCount(const WordListContext& context) {
    context.count->setText(QString::number(context.model->entryCount()));
    context.count->adjustSize();
}

void reportRefusal(const WordListContext& context, const store::StoreError& error) {
    context.messages->inform(
        kNoticeTitle,
        QStringLiteral("数据库拒绝了这次修改，词库和列表都没有改变。\n\n") + error.message(),
        MessageIcon::Critical);
}

}  // namespace zv::shell
