/*
 * Counts a library's rows in two passes: the first collects every original word, so the second can
 * test each replacement against the whole set, including words of later rows.
 */
#include "store/LibraryStats.h"

#include <QSet>

namespace zv::store {

LibraryStats statsOf(const std::vector<ContentRow>& rows) {
    LibraryStats stats;
    stats.pairs = rows.size();
    SeenWords words;
    for (const ContentRow& row : rows) {
        if (!words.insert(row.conText))
            ++stats.duplicates;
        if (!row.contentKey || row.contentKey->isEmpty())
            ++stats.emptyReplacements;
    }
    stats.distinctWords = words.count();
    for (const ContentRow& row : rows)
        if (row.contentKey && words.contains(*row.contentKey))
            ++stats.chains;
    return stats;
}

}  // namespace zv::store
