#pragma once

#include "rewrite/Batch.h"

#include <QString>

// `zorvaneseo-cli rewrite --jsonl`: a stream of articles, one JSON object a
// line, {"id": …, "text": …}, rewritten into one JSON object a line in the
// same order: {"id", "text", "changeRate", "entries", "keywords",
// "replacements"} and, when asked, "spans", the figures and spans of
// `rewrite --report`. A line that cannot be rewritten gives {"id", "error"}
// (id null when it is not known) and the stream goes on. Blank lines are
// skipped, so the output has one line for each line that is not blank.
namespace zv::cli {

// How the stream runs, beside the job: where it comes from, and whether each
// record lists its spans.
struct JsonlStreamOptions {
    QString input;  // a file, or "-" (standard input)
    bool withSpans = false;
};

// Rewrites the stream to standard output with the job's library and
// options, its articles on the job's threads (one per allowed processor
// for 0). Each record draws its keywords with seedFor(job.seed, its id), so
// it comes out the same in any run that has the same seed, whatever comes
// before it. A line longer than job.maxInputBytes is an error record, and is
// never held whole; at most a window of a few records a thread is in hand,
// and a limit's worth of their bytes. Returns the exit status: 1 when any
// line failed or the input could not be read to its end. Throws Failure when
// the input cannot be opened or standard output written.
int rewriteJsonl(const rewrite::BatchJob& job, const JsonlStreamOptions& options);

}  // namespace zv::cli
