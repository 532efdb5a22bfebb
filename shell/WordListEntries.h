#pragma once

#include "store/WordEntry.h"
#include "store/WordLibrary.h"
#include "util/Messages.h"

class QLabel;
class QListWidget;
class QListWidgetItem;

namespace zv::shell {

// What the entry dialogs work on: the main window's word list, its count
// label, the connection and the message boxes.
struct WordListContext {
    QListWidget* list = nullptr;
    QLabel* count = nullptr;
    store::WordLibrary* library = nullptr;
    Messages* messages = nullptr;
};

// A list entry showing the display form, with the original word kept beside
// it so the entry stays tied to exactly its own records.
QListWidgetItem* makeEntry(const store::WordEntry& entry);
store::FieldText originalOf(const QListWidgetItem* item);
// The entry's word and replacement as the display form shows them.
QString shownWord(const QListWidgetItem* item);
QString shownReplacement(const QListWidgetItem* item);

// Leaves the list with no entry selected and none current.
void clearSelection(QListWidget* list);

// The count label shows the number of entries.
void showCount(const WordListContext& context);

// Tells the user that the database refused the action; nothing was changed.
void reportRefusal(const WordListContext& context, const store::StoreError& error);

}  // namespace zv::shell
