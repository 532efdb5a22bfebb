#pragma once

#include "rewrite/Rewrite.h"
#include "store/Store.h"
#include "util/TextCodec.h"

#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

// Rewriting many articles at once, the same for the window's 批量伪原创 and
// `zorvaneseo-cli rewrite --output-dir`.
namespace zv::rewrite {

// One article of a batch: the file read and the file its rewrite goes to.
struct BatchTarget {
    QString input;
    QString output;
    // Found in a folder rather than named: read only when it is a regular
    // file, as a FIFO or device among articles is no article.
    bool foundInFolder = false;
};

// A batch that must not start; nothing was written.
class BatchError : public std::runtime_error {
public:
    explicit BatchError(QString message)
        : std::runtime_error("batch refused"), message_(std::move(message)) {}
    const QString& message() const { return message_; }

private:
    QString message_;
};

struct BatchInputs {
    QStringList paths;        // files, and folders of articles
    bool recursive = false;   // also the folders' subfolders
    QStringList nameFilters;  // for files found in folders, "*.txt" and the like; empty: all
};

// Every article of the inputs with the file it goes to under `outputDir`: a
// file given by itself keeps its name, a file found in a folder its path
// below that folder. Folders are walked in name order; hidden files and
// folders, and anything but regular files (links followed), are left out. A
// missing input is taken as a file: it fails when read, as an unreadable one
// does, and the others are still rewritten. Throws BatchError when two
// inputs would go to one output.
std::vector<BatchTarget> batchTargets(const BatchInputs& inputs, const QString& outputDir);

// Where the outputs of a batch go unless the user says otherwise: beside the
// first input, never one of them: "文章-伪原创" for a folder 文章, "伪原创" in
// the folder of a file. Empty without inputs.
QString suggestedOutputFolder(const QStringList& inputs);

// Whether an output folder is the folder of an input file, or an input folder
// or one inside it, however reached: outputs there would mix with the
// articles, and a later batch would take them for articles.
bool outputFolderAmongInputs(const QString& outputFolder, const QStringList& inputs);

// Why a batch must not start, or nothing when it may: an output that would be
// one of the inputs (the same file however it is reached: through a symbolic
// link, a hard link, or an output folder that is the input folder) or the
// word library itself. An output that is a symbolic link to any other file
// is fine: the write replaces the link, never its target.
std::optional<QString> overwriteConflict(const std::vector<BatchTarget>& targets,
                                         const QString& databasePath);

// How one article of a batch ended: its result, the reason it failed, or
// neither when its output was there already and kept.
struct ArticleOutcome {
    const RewriteResult* result;
    const QString* failure;
};
// Told, from the batch's threads, of each article as it ends, by its place
// among the targets.
using ArticleDone = std::function<void(std::size_t index, const ArticleOutcome& outcome)>;

// What does not change from article to article.
struct BatchJob {
    std::shared_ptr<const SubstitutionLibrary> library;
    RewriteRequest base;     // options, keywords and view; the source is each article
    bool traced = false;     // what each rewrite put where, for a report
    std::uint64_t seed = 0;  // article i draws its keywords with seed + i
    std::optional<TextEncoding> inputEncoding;  // found per file when not given
    qint64 maxInputBytes = qint64(256) * 1024 * 1024;
    QString tooLargeAdvice;  // added to the message of an article above the limit
    bool overwrite = true;   // an output already there is replaced, or left and counted
    QString databasePath;    // never written
    unsigned threads = 0;    // 0: one per core
    ArticleDone onArticle;   // may be empty
};

// One article's rewrite as the job asks: traced or not.
RewriteResult rewriteFor(const BatchJob& job, RewriteRequest request, RandomSource& random);

// The job of a batch over a stored library, its library still to be set:
// the options, the view and the stored protected words. Throws BatchError
// when keywords are to be inserted and there is none, store::StoreError when
// the library cannot be read.
BatchJob batchJobFor(const store::Store& store, const RewriteOptions& options, bool htmlView);

// Why an article could not be rewritten, for the user: its file (with
// `tooLargeAdvice` after a file above the limit), its text, the library, its
// compiled file, or the memory.
QString articleFailureReason(const std::exception& e, const QString& tooLargeAdvice = {});
// What a damaged compiled library means for the user: which file, and
// whether the next rewrite compiles afresh by itself.
QString damagedImageReason(const DamagedImageError& e);

struct BatchFailure {
    QString input;
    QString reason;
};

struct BatchReport {
    std::size_t total = 0;
    std::size_t done = 0;
    std::size_t kept = 0;                // outputs already there, left as they were
    std::vector<BatchFailure> failures;  // in the order of the inputs
    bool cancelled = false;
    double seconds = 0;
};

// Told after each article, from the threads of the batch, one at a time.
using BatchProgress =
    std::function<void(std::size_t finished, std::size_t total, const QString& current)>;

// Rewrites every target: refused with BatchError before anything is written
// when overwriteConflict says so; the output folders made; then the articles
// on all cores, each result written whole or not at all (a temporary file
// renamed into place). An article that fails is reported and the others go
// on. Setting `cancel` stops the batch after the articles in hand: finished
// results stay, no half file is left.
BatchReport runBatch(const BatchJob& job, const std::vector<BatchTarget>& targets,
                     const BatchProgress& progress = {}, const std::atomic<bool>* cancel = nullptr);

// The report's failures, one a line: "file：reason".
QString failuresReport(const BatchReport& report);

}  // namespace zv::rewrite
