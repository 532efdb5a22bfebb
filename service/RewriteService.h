#pragma once

#include "rewrite/Substitution.h"
#include "service/RequestBody.h"

#include "store/DatabaseStamp.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

namespace zv::service {

// The options the service was started with: each one set stands in for the
// stored one, and a request's own stands in for both.
struct RewriteDefaults {
    std::optional<bool> stripTags;
    std::optional<bool> perClause;
    std::optional<bool> insertKeywords;
    std::optional<bool> wordAware;
    bool htmlView = false;
    std::optional<std::uint64_t> seed;
};

struct RewriteAnswer {
    QString text;       // the rewritten article, LF line breaks
    QByteArray record;  // the record of `rewrite --jsonl`, as JSON
};

struct LibraryHealth {
    bool ready = false;
    std::size_t pairs = 0;
    bool fromCompiledFile = false;  // mapped from the compiled file, not compiled here
    QString problem;                // why it is not ready
};

// Rewrites articles as `zorvaneseo-cli rewrite` rewrites one, for many
// requests at once. The library, the stored settings and the protected words
// are read once and kept while the database stays as it was; the first
// request after any change to it (by the window, `library import`, another
// program) reads them again. Thread-safe.
class RewriteService {
public:
    RewriteService(QString databasePath, QString programFolder, RewriteDefaults defaults);
    ~RewriteService();

    // Throws RequestError: 422 when keywords are to be inserted and none is
    // stored, 500 when the library, its compiled file or the segmentation
    // dictionary cannot be read.
    RewriteAnswer rewrite(const ArticleRequest& request);
    LibraryHealth health();

    const QString& databasePath() const { return databasePath_; }

private:
    struct Snapshot;
    std::shared_ptr<const Snapshot> current();
    std::shared_ptr<const Snapshot> readSnapshot(const std::optional<store::DatabaseStamp>& stamp);
    RewriteAnswer rewriteWith(const Snapshot& snapshot, const ArticleRequest& request);

    QString databasePath_;
    QString programFolder_;
    RewriteDefaults defaults_;
    std::mutex mutex_;
    std::shared_ptr<const Snapshot> snapshot_;
};

}  // namespace zv::service
