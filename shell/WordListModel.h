#pragma once

#include "store/WordEntry.h"

#include <QAbstractListModel>
#include <vector>

namespace zv::shell {

// The word list's entries for the list view: one row a stored pair, in store
// order, holding the display form and the original word it stands for. A
// filter shows only the entries whose word or replacement contains a text;
// entries keep their numbers (their place in the whole list) whatever is
// shown, so an action on a filtered list acts on the entry the user chose.
//
// Kept as plain data rather than one widget item per entry, so a library of
// 200,000 pairs fills the list and filters it in milliseconds.
class WordListModel : public QAbstractListModel {
    Q_OBJECT

public:
    using QAbstractListModel::QAbstractListModel;

    void setEntries(std::vector<store::WordEntry> entries);
    // Adds an entry at the end; returns its number.
    int append(const store::WordEntry& entry);
    void setDisplay(int entry, const QString& display);
    void remove(int entry);

    int entryCount() const { return int(entries_.size()); }
    const store::WordEntry& entry(int entry) const { return entries_[std::size_t(entry)].entry; }
    // The word and the replacement as the display form shows them.
    QString shownWord(int entry) const;
    QString shownReplacement(int entry) const;

    // Shows only the entries whose word or replacement holds `text`, letter
    // case aside; an empty text shows all.
    void setFilter(const QString& text);
    // The entry a shown row stands for, and the row an entry is shown in
    // (-1 when the filter hides it).
    int entryAt(int row) const;
    int rowOf(int entry) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

signals:
    void filterChanged(const QString& text);

private:
    struct Entry {
        store::WordEntry entry;
        qsizetype wordLength;  // of the word as shown, before its space
    };
    bool matches(const Entry& entry, const QString& text) const;
    void refilter(const QString& text);

    std::vector<Entry> entries_;
    QString filter_;
    std::vector<int> shown_;  // entry numbers in order, while a filter is set
};

}  // namespace zv::shell
