#pragma once

#include "rewrite/Substitution.h"
#include "store/DatabaseStamp.h"
#include "store/Store.h"

#include <QString>
#include <future>
#include <memory>
#include <optional>

namespace zv::rewrite {

// Where the compiled image of the word library at `databasePath` is kept:
// beside it, as "LikeWords.db.compiled".
QString compiledPathOf(const QString& databasePath);
// Where it is kept when the library's folder cannot be written: in the
// user's cache folder ($XDG_CACHE_HOME/zorvaneseo/), under a name made from
// the library's path, so that two libraries never share one.
QString cachedCompiledPathOf(const QString& databasePath);

// The word library ready for rewriting, and the state of the database it was
// made from (nothing when that could not be told).
struct PreparedLibrary {
    std::shared_ptr<const SubstitutionLibrary> library;
    std::optional<store::DatabaseStamp> stamp;
    bool fromCompiledFile = false;
};

// Prepares the library. The compiled file beside the database is mapped and
// used when it was made from the database exactly as it is now; otherwise
// the rows are read and compiled, and the file is written for the next time
// (the image compiled stays in memory). The file is only a cache: a missing, stale, torn or foreign
// one costs the compiling, and a folder that cannot be written means no file, not an error; so does
// anything there but a regular file (a FIFO is not waited on). Throws
// store::StoreError when the rows cannot be read.
PreparedLibrary prepareLibrary(const store::Store& store);

// The word library prepared for rewriting, kept between rewrites and
// prepared again only when the stored library changed, by this program or by
// another one, or when its compiled image proved damaged.
class LibraryCache {
public:
    LibraryCache() = default;
    ~LibraryCache();
    LibraryCache(const LibraryCache&) = delete;
    LibraryCache& operator=(const LibraryCache&) = delete;

    // Starts preparing the library at `databasePath` on a thread of its own,
    // over a connection of its own, so that the first get() finds it ready.
    void prepareAhead(const QString& databasePath);

    // Throws store::StoreError when the library cannot be read.
    std::shared_ptr<const SubstitutionLibrary> get(const store::Store& store);

private:
    bool current(const store::Store& store) const;
    // Whether the library prepared ahead is current, and now the one kept.
    bool adoptPreparedAhead(const store::Store& store);

    std::future<PreparedLibrary> ahead_;
    PreparedLibrary prepared_;
    store::Store::Revision revision_;
};

}  // namespace zv::rewrite
