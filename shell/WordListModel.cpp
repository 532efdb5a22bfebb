/*
 * Keeps all entries in one vector, each with the length of its word cached for splitting its
 * display, plus a sorted list of entry numbers for the rows a filter shows. Rows map to entries
 * through entryAt and back through rowOf. With an empty filter, a row equals its entry number and
 * shown_ is unused. Appends, removals and display changes keep shown_ in step and send row-level
 * signals, while a new entry set or a new filter resets the model.
 */
#include "shell/WordListModel.h"

#include "util/Text.h"

#include <algorithm>

namespace zv::shell {

void WordListModel::setEntries(std::vector<store::WordEntry> entries) {
    beginResetModel();
    entries_.clear();
    // Frees the old capacity before reserving room for the new set.
    entries_.shrink_to_fit();
    entries_.reserve(entries.size());
    for (store::WordEntry& entry : entries) {
        // The length of the trimmed original marks where the word ends in the display form.
        const qsizetype wordLength = trimSpaces(entry.original.value_or(QString())).size();
        entries_.push_back({std::move(entry), wordLength});
    }
    const QString text = filter_;
    filter_.clear();  // the new entries are filtered from scratch
    // Reapplies the old filter text to the new entries, so what the user typed still applies while
    // the numbers behind shown_ change.
    refilter(text);
    endResetModel();
}

int WordListModel::append(const store::WordEntry& entry) {
    const int number = entryCount();
    Entry added{entry, trimSpaces(entry.original.value_or(QString())).size()};
    const bool shown = filter_.isEmpty() || matches(added, filter_);
    const int row = rowCount();
    // An entry the filter hides is stored without any row signal.
    if (shown)
        beginInsertRows({}, row, row);
    entries_.push_back(std::move(added));
    // The new number is the largest, so pushing it keeps shown_ sorted for the binary search in
    // rowOf.
    if (!filter_.isEmpty() && shown)
        shown_.push_back(number);
    if (shown)
        endInsertRows();
    return number;
}

void WordListModel::setDisplay(int entry, const QString& display) {
    entries_[std::size_t(entry)].entry.display = display;
    if (const int row = rowOf(entry); row >= 0)
        emit dataChanged(index(row), index(row), {Qt::DisplayRole});
}

void WordListModel::remove(int entry) {
    // The row is taken before the erase, while the numbers still match.
    const int row = rowOf(entry);
    if (row >= 0)
        beginRemoveRows({}, row, row);
    entries_.erase(entries_.begin() + entry);
    if (!filter_.isEmpty()) {
        std::erase(shown_, entry);
        // Entries after the removed one move down by one, and so do their numbers in shown_: with
        // shown_ {2,5,7}, removing entry 5 gives {2,6}.
        for (int& shown : shown_)
            if (shown > entry)
                --shown;
    }
    if (row >= 0)
        endRemoveRows();
}

QString WordListModel::shownWord(int entry) const {
    const Entry& e = entries_[std::size_t(entry)];
    return e.entry.display.left(e.wordLength);
}

QString WordListModel::shownReplacement(int entry) const {
    const Entry& e = entries_[std::size_t(entry)];
    // Skips the space after the word: display "ab cd" with wordLength 2 gives "ab" and "cd".
    return e.entry.display.mid(e.wordLength + 1);
}

bool WordListModel::matches(const Entry& entry, const QString& text) const {
    const QStringView display(entry.entry.display);
    // The word and the replacement are searched separately, so a text that spans the space, such
    // as "b c" in "ab cd", matches neither.
    return display.left(entry.wordLength).contains(text, Qt::CaseInsensitive) ||
           display.mid(entry.wordLength + 1).contains(text, Qt::CaseInsensitive);
}

void WordListModel::refilter(const QString& text) {
    // A longer text only narrows what the shorter one showed.
    const bool narrowing = !filter_.isEmpty() && text.startsWith(filter_);
    std::vector<int> shown;
    // An empty text leaves shown_ empty; together with an empty filter_, that means all rows show.
    if (!text.isEmpty()) {
        auto keep = [&](int number) {
            if (matches(entries_[std::size_t(number)], text))
                shown.push_back(number);
        };
        // When narrowing, for example from "ab" to "abc", only the entries already in shown_ are
        // tested. Otherwise every entry is tested, in order, which keeps shown_ sorted.
        if (narrowing)
            std::for_each(shown_.begin(), shown_.end(), keep);
        else
            for (int number = 0; number < entryCount(); ++number)
                keep(number);
    }
    filter_ = text;
    shown_ = std::move(shown);
}

void WordListModel::setFilter(const QString& text) {
    // The same text causes no reset and no filterChanged.
    if (text == filter_)
        return;
    beginResetModel();
    refilter(text);
    endResetModel();
    // Emitted after the reset, so listeners see the new rows.
    emit filterChanged(text);
}

int WordListModel::entryAt(int row) const {
    if (row < 0 || row >= rowCount())
        return -1;
    return filter_.isEmpty() ? row : shown_[std::size_t(row)];
}

int WordListModel::rowOf(int entry) const {
    if (entry < 0 || entry >= entryCount())
        return -1;
    if (filter_.isEmpty())
        return entry;
    // shown_ is sorted ascending, so a binary search either finds the entry's row or shows that
    // the filter hides it.
    const auto found = std::lower_bound(shown_.begin(), shown_.end(), entry);
    return found != shown_.end() && *found == entry ? int(found - shown_.begin()) : -1;
}

int WordListModel::rowCount(const QModelIndex& parent) const {
    // The list is flat: no item has children.
    if (parent.isValid())
        return 0;
    return filter_.isEmpty() ? entryCount() : int(shown_.size());
}

QVariant WordListModel::data(const QModelIndex& index, int role) const {
    const int entry = entryAt(index.row());
    if (entry < 0)
        return {};
    const store::WordEntry& e = entries_[std::size_t(entry)].entry;
    if (role == Qt::DisplayRole)
        return e.display;
    // UserRole gives the original word, and an empty value when the entry has none.
    if (role == Qt::UserRole && e.original)
        return *e.original;
    return {};
}

}  // namespace zv::shell
