#include "store/LibraryStats.h"

#include <QSet>

namespace zv::store {

LibraryStats statsOf(const std::vector<ContentRow>& rows) {
    LibraryStats stats;
    stats.pairs = rows.size();
    QSet<QString> words;
    bool nullWord = false;
    for (const ContentRow& row : rows) {
        const bool seen = row.conText ? words.contains(*row.conText) : nullWord;
        if (seen)
            ++stats.duplicates;
        else if (row.conText)
            words.insert(*row.conText);
        else
            nullWord = true;
        if (!row.contentKey || row.contentKey->isEmpty())
            ++stats.emptyReplacements;
    }
    stats.distinctWords = std::size_t(words.size()) + (nullWord ? 1 : 0);
    for (const ContentRow& row : rows)
        if (row.contentKey && words.contains(*row.contentKey))
            ++stats.chains;
    return stats;
}

}  // namespace zv::store
