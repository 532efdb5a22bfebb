#include "cli/RewriteCommand.h"

#include "cli/JsonlStream.h"
#include "cli/Progress.h"
#include "cli/Report.h"
#include "cli/RewriteReport.h"
#include "rewrite/Articles.h"
#include "rewrite/Batch.h"
#include "rewrite/LibraryCache.h"
#include "settings/PanelValues.h"
#include "settings/Preferences.h"
#include "store/Store.h"
#include "util/Files.h"
#include "util/ProgramFolder.h"

#include <unistd.h>
#include <QFileInfo>
#include <cstdio>
#include <memory>

namespace zv::cli {

namespace {

const QString kTooLargeAdvice = QStringLiteral("如确需处理，请用 --max-input-mb 提高上限。");

rewrite::BatchJob prepareJob(const RewriteOptions& options, const QString& databasePath) {
    const auto store = store::Store::open(databasePath, store::Store::Access::ReadOnly);
    rewrite::RewriteOptions chosen = settings::storedRewriteOptions(*store);
    chosen.stripTags = options.stripTags.value_or(chosen.stripTags);
    chosen.insertKeywords = options.insertKeywords.value_or(chosen.insertKeywords);
    chosen.perClause = options.perClause.value_or(chosen.perClause);
    rewrite::BatchJob job;
    try {
        job = rewrite::batchJobFor(*store, chosen, options.htmlView);
    } catch (const rewrite::BatchError& e) {
        throw Failure{e.message()};
    }
    job.library = rewrite::prepareLibrary(*store).library;
    job.traced = !options.reportPath.isEmpty() || options.jsonl;
    if (options.wordAware.value_or(settings::storedRewriteByWords(*store))) {
        try {
            job.base.segmenter = rewrite::programSegmenter(programFolder());
        } catch (const rewrite::SegmenterError& e) {
            throw Failure{e.message()};
        }
    }
    job.seed = options.seed.value_or(rewrite::SeededRandom::freshSeed());
    job.inputEncoding = options.encoding;
    job.maxInputBytes = options.maxInputMegabytes * 1024 * 1024;
    job.threads = unsigned(options.jobs);
    job.base.threads = unsigned(options.jobs);
    job.overwrite = !options.skipExisting;
    job.tooLargeAdvice = kTooLargeAdvice;
    return job;
}

void refuseReportConflict(const RewriteOptions& options,
                          const std::vector<rewrite::BatchTarget>& targets,
                          const rewrite::BatchJob& job) {
    if (options.reportPath.isEmpty())
        return;
    if (const auto conflict = reportConflict(options.reportPath, targets, job.databasePath))
        throw Failure{*conflict};
}

// The article's failure, in the report as well when there is one.
void reportFailure(const RewriteOptions& options, const QString& input, const Failure& failure) {
    if (options.reportPath.isEmpty())
        return;
    try {
        writeReport(options.reportPath, {failedArticleReport(input, failure.message)});
    } catch (const Failure& unwritten) {
        printError(unwritten.message);
    }
}

// The article rewritten with the job's library. A compiled library found
// damaged is set aside by then, so the library prepared again comes from the
// database, and the article is rewritten once more with it. The text is
// decoded for each try, so that the rewrite takes it over rather than a copy.
// A long article's bytes are not kept for a second try but let go once
// decoded: it fails with the damage named, and the next run compiles afresh.
rewrite::RewriteResult rewriteRetrying(rewrite::BatchJob& job, QByteArray bytes) {
    constexpr qsizetype kKeptForRetry = 16 * 1024 * 1024;
    const auto attempt = [&](QByteArray input) {
        rewrite::RewriteRequest request = job.base;
        request.source = rewrite::articleFromBytes(std::move(input), job.inputEncoding).text;
        rewrite::SeededRandom random(job.seed);
        return rewrite::rewriteFor(job, std::move(request), random);
    };
    if (bytes.size() > kKeptForRetry)
        return attempt(std::move(bytes));
    return rewrite::retriedIfDamaged([&] {
        if (job.library->image().isSetAside()) {
            const auto store = store::Store::open(job.databasePath, store::Store::Access::ReadOnly);
            job.library = rewrite::prepareLibrary(*store).library;
        }
        return attempt(bytes);
    });
}

// The one article: the file named (whatever its name), or standard input
// when none is or it is "-". A file, text or library failure is named as an
// article of a batch names it.
rewrite::RewriteResult rewriteArticle(rewrite::BatchJob& job, const QString& input) {
    const QString name = inputName(input);
    const auto named = [&](const std::exception& e) {
        return Failure{name + u'：' + rewrite::articleFailureReason(e, job.tooLargeAdvice)};
    };
    try {
        return rewriteRetrying(job, readInput(input, job.maxInputBytes));
    } catch (const FileError& e) {
        throw named(e);
    } catch (const NotTextError& e) {
        throw named(e);
    } catch (const rewrite::MissingReplacementError& e) {
        throw named(e);
    } catch (const rewrite::DamagedImageError& e) {
        throw named(e);
    } catch (const rewrite::SegmenterError& e) {
        throw named(e);
    }
}

bool toStandardOutput(const QString& output) {
    return output.isEmpty() || output == u"-";
}

// The rewritten article to standard output, or whole to its file.
void writeArticle(const QString& output, const QByteArray& bytes) {
    if (output.isEmpty()) {
        writeStandardOutput(bytes);
        return;
    }
    try {
        writeFileAtomically(output, bytes);
    } catch (const FileError& e) {
        throw Failure{e.message()};
    }
}

int rewriteOne(rewrite::BatchJob& job, const RewriteOptions& options) {
    const QString input = options.files.isEmpty() ? QStringLiteral("-") : options.files.first();
    const QString output = toStandardOutput(options.outputFile) ? QString() : options.outputFile;
    const std::vector<rewrite::BatchTarget> target{{input == u"-" ? QString() : input, output}};
    refuseReportConflict(options, target, job);
    if (!output.isEmpty())
        if (const auto conflict = rewrite::overwriteConflict(target, job.databasePath))
            throw Failure{*conflict};
    rewrite::RewriteResult result;
    try {
        result = rewriteArticle(job, input);
    } catch (const Failure& failure) {
        reportFailure(options, input, failure);
        throw;
    }
    writeArticle(output, rewrite::articleBytes(std::move(result.output), TextEncoding::Utf8,
                                               LineBreaks::Lf));
    if (!options.reportPath.isEmpty())
        writeReport(options.reportPath,
                    {articleReport(input, output.isEmpty() ? QStringLiteral("-") : output, result,
                                   *job.library, options.reportSpans)});
    return 0;
}

// The progress line on standard error, drawn over itself, only on a
// terminal and unless told to be quiet.
rewrite::BatchProgress progressOnTerminal() {
    if (quiet() || isatty(STDERR_FILENO) != 1)
        return {};
    auto meter = std::make_shared<ProgressMeter>();
    return [meter](std::size_t done, std::size_t total, const QString&) {
        if (const auto line = meter->update(done, total))
            std::fprintf(stderr, "\r%s\x1b[K%s", line->toUtf8().constData(),
                         done == total ? "\n" : "");
    };
}

int rewriteBatch(rewrite::BatchJob job, const RewriteOptions& options) {
    std::vector<rewrite::BatchTarget> targets;
    std::vector<QJsonObject> reports;
    try {
        for (const QString& file : options.files)
            if (QFileInfo(file).isDir() && !options.recursive)
                throw Failure{
                    QStringLiteral("%1 是一个文件夹；要改写其中的文章，请加 --recursive。")
                        .arg(file)};
        targets = rewrite::batchTargets({options.files, options.recursive, {}}, options.outputDir);
        refuseReportConflict(options, targets, job);
        if (!options.reportPath.isEmpty()) {
            // Each article has its own place: the threads never write the same one.
            reports.resize(targets.size());
            job.onArticle = [&](std::size_t i, const rewrite::ArticleOutcome& outcome) {
                const rewrite::BatchTarget& t = targets[i];
                reports[i] = outcome.result    ? articleReport(t.input, t.output, *outcome.result,
                                                               *job.library, options.reportSpans)
                             : outcome.failure ? failedArticleReport(t.input, *outcome.failure)
                                               : keptArticleReport(t.input, t.output);
            };
        }
        const rewrite::BatchReport report = rewrite::runBatch(job, targets, progressOnTerminal());
        for (const rewrite::BatchFailure& failure : report.failures)
            printError(failure.input + u'：' + failure.reason);
        if (!options.reportPath.isEmpty())
            writeReport(options.reportPath, reports);
        return report.failures.empty() ? 0 : 1;
    } catch (const rewrite::BatchError& e) {
        throw Failure{e.message()};
    }
}

}  // namespace

int runRewrite(const RewriteOptions& options, const QString& databasePath) {
    return reported([&] {
        rewrite::BatchJob job = prepareJob(options, databasePath);
        if (options.jsonl)
            return rewriteJsonl(job,
                                {options.files.value(0, QStringLiteral("-")), options.reportSpans});
        return options.outputDir.isEmpty() ? rewriteOne(job, options) : rewriteBatch(job, options);
    });
}

}  // namespace zv::cli
