/*
 * Serves rewrite requests from a shared, cached snapshot of what the database holds: the stored
 * panel options, the by-words preference, the protected words and the prepared library. current()
 * compares the database's stamp with the snapshot's and, under the mutex, reads a new snapshot
 * when they differ, when no stamp is available, or when the library's image has been set aside.
 * Each request holds its own shared_ptr, so a snapshot that gets replaced stays alive until the
 * requests using it finish. rewrite() runs rewriteWith on the current snapshot inside
 * retriedIfDamaged and turns the rewrite errors into 500 RequestErrors. health() reports whether a
 * snapshot could be had, and how many library rows it has.
 */
#include "service/RewriteService.h"

#include "rewrite/Articles.h"
#include "rewrite/Batch.h"
#include "rewrite/DamagedImage.h"
#include "rewrite/LibraryCache.h"
#include "rewrite/Rewrite.h"
#include "service/ArticleRecord.h"
#include "settings/PanelValues.h"
#include "settings/Preferences.h"
#include "store/Store.h"
#include "store/StoreError.h"
#include "util/Text.h"

namespace zv::service {

// Built once, then only read through a pointer to const, so requests running side by side can
// share it without locking.
struct RewriteService::Snapshot {
    std::optional<store::DatabaseStamp> stamp;  // of the database before it was read
    rewrite::RewriteOptions stored;             // the stored panel's
    bool byWords = false;
    rewrite::ProtectedWords protectedWords;
    rewrite::PreparedLibrary prepared;
};

RewriteService::RewriteService(QString databasePath, QString programFolder,
                               RewriteDefaults defaults)
    : databasePath_(std::move(databasePath)),
      programFolder_(std::move(programFolder)),
      defaults_(defaults) {}

RewriteService::~RewriteService() = default;

// Read under the stamp taken before reading: a change made meanwhile leaves
// a stamp that differs, so the next request reads again.
std::shared_ptr<const RewriteService::Snapshot> RewriteService::readSnapshot(
    const std::optional<store::DatabaseStamp>& stamp) {
    try {
        // The store is opened read-only and goes out of scope when the try block ends; any
        // StoreError raised while reading becomes a 500 carrying its message.
        const auto store = store::Store::open(databasePath_, store::Store::Access::ReadOnly);
        auto snapshot = std::make_shared<Snapshot>();
        snapshot->stamp = stamp;
        snapshot->stored = settings::storedRewriteOptions(*store);
        snapshot->byWords = settings::storedRewriteByWords(*store);
        snapshot->protectedWords = store->protectedWords();
        snapshot->prepared = rewrite::prepareLibrary(*store);
        return snapshot;
    } catch (const store::StoreError& e) {
        throw RequestError(500, QStringLiteral("无法读取词库：") + e.message());
    }
}

std::shared_ptr<const RewriteService::Snapshot> RewriteService::current() {
    // Taken before the lock, so a request waiting on another's read still compares against the
    // stamp it saw on entry.
    const auto stamp = store::stampOf(databasePath_);
    const std::lock_guard lock(mutex_);
    // When stampOf gives no stamp, the snapshot is never kept, and every call reads again. Reading
    // under the mutex means the requests that arrive after a change wait for one read instead of
    // each doing their own.
    const bool kept = snapshot_ && stamp && snapshot_->stamp == stamp &&
                      !snapshot_->prepared.library->image().isSetAside();
    if (!kept)
        snapshot_ = readSnapshot(stamp);
    return snapshot_;
}

RewriteAnswer RewriteService::rewriteWith(const Snapshot& snapshot, const ArticleRequest& request) {
    rewrite::RewriteRequest rewriteRequest;
    rewrite::RewriteOptions& options = rewriteRequest.options;
    options = snapshot.stored;
    // Precedence is request, then service default, then stored: a request that leaves stripTags
    // unset, with a default of false and a stored value of true, gets false.
    options.stripTags = request.stripTags.value_or(defaults_.stripTags.value_or(options.stripTags));
    options.insertKeywords =
        request.insertKeywords.value_or(defaults_.insertKeywords.value_or(options.insertKeywords));
    options.perClause = request.perClause.value_or(defaults_.perClause.value_or(options.perClause));
    // Checked after the merge, so a request that turns insertKeywords off avoids the 422 even when
    // no keyword is stored.
    if (rewrite::lacksKeyword(options))
        throw RequestError(422, rewrite::noKeywordMessage() +
                                    QStringLiteral("请在窗口中设置关键词，"
                                                   "或在请求中写 \"keywords\": false。"));
    rewriteRequest.htmlView = request.htmlView.value_or(defaults_.htmlView);
    rewriteRequest.protectedWords = snapshot.protectedWords;
    // Requests run side by side on the cores; one article keeps to one.
    rewriteRequest.threads = 1;
    // Follows the same order and falls back to the stored by-words preference; only then is the
    // segmenter loaded from the program folder.
    if (request.wordAware.value_or(defaults_.wordAware.value_or(snapshot.byWords)))
        rewriteRequest.segmenter = rewrite::programSegmenter(programFolder_);
    // The rewrite is given CRLF breaks, and its output is turned back to LF just below, which is
    // what the answer's text carries.
    rewriteRequest.source = withCrLfBreaks(request.text);
    // A fresh seed only where none was given: value_or would draw one always.
    const std::optional<std::uint64_t> seed = request.seed ? request.seed : defaults_.seed;
    rewrite::SeededRandom random(seed ? *seed : rewrite::SeededRandom::freshSeed());
    const auto& library = *snapshot.prepared.library;
    // Traced always: the answer carries the figures.
    rewrite::RewriteResult result =
        rewrite::rewriteTraced(std::move(rewriteRequest), library, random);
    QString text = rewrite::articleText(std::move(result.output), LineBreaks::Lf);
    // The record is built from the LF text rather than from the raw output.
    QByteArray record = articleRecord(request.id, text, result, library, request.spans);
    return {std::move(text), std::move(record)};
}

// A compiled library found damaged is set aside by then; the article is
// rewritten once more with the library read afresh, as the command line does.
RewriteAnswer RewriteService::rewrite(const ArticleRequest& request) {
    try {
        // current() is called inside the lambda, so the retry goes through it again and, finding
        // the image set aside, reads a new snapshot.
        return rewrite::retriedIfDamaged([&] { return rewriteWith(*current(), request); });
    } catch (const rewrite::DamagedImageError& e) {
        // Only these three error types are turned into RequestError here; a RequestError from
        // current() or rewriteWith passes through unchanged.
        throw RequestError(500, rewrite::articleFailureReason(e));
    } catch (const rewrite::SegmenterError& e) {
        throw RequestError(500, rewrite::articleFailureReason(e));
    } catch (const rewrite::MissingReplacementError& e) {
        throw RequestError(500, rewrite::articleFailureReason(e));
    }
}

LibraryHealth RewriteService::health() {
    try {
        // A health check also refreshes the snapshot when the database has changed.
        const auto snapshot = current();
        // The number of pairs is the row count of the library's image.
        return {true,
                snapshot->prepared.library->image().rows().size(),
                snapshot->prepared.fromCompiledFile,
                {}};
    } catch (const RequestError& e) {
        // Only a failed read is reported as a problem; other exceptions still propagate.
        return {false, 0, false, e.message()};
    }
}

}  // namespace zv::service
