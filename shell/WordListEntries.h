#pragma once

#include "shell/WordListModel.h"
#include "store/Store.h"
#include "util/Messages.h"

#include <optional>

class QLabel;
class QListView;

namespace zv::shell {

// What the entry dialogs work on: the main window's word list (its entries
// and the view that shows them), its count label, the store and the
// message boxes. Entries are numbered by their place in the whole list.
struct WordListContext {
    WordListModel* model = nullptr;
    QListView* view = nullptr;
    QLabel* count = nullptr;
    store::Store* store = nullptr;
    Messages* messages = nullptr;
};

// The entry the user chose in the view, if any.
std::optional<int> selectedEntry(const WordListContext& context);
// Selects an entry and scrolls to it; a filter that hides it is dropped.
void selectEntry(const WordListContext& context, int entry);
// Leaves the list with no entry selected and none current.
void clearSelection(QListView* view);

// The count label shows the number of entries.
void showCount(const WordListContext& context);

// Tells the user that the database refused the action; nothing was changed.
void reportRefusal(const WordListContext& context, const store::StoreError& error);

}  // namespace zv::shell
