/*
 * Turns input files and folders into article targets below an output folder, refuses a batch whose
 * outputs would land on an input or the library database, then rewrites the targets on worker
 * threads. batchTargets walks folders through articlesIn and places each article through
 * outputPathFor. runBatch runs overwriteConflict and makeOutputFolders before any article is read.
 * Workers take indices from one atomic counter, keep each failure in that index's slot, and update
 * counts and progress under one mutex.
 */
#include "rewrite/Batch.h"

#include "rewrite/Articles.h"
#include "util/Files.h"
#include "util/Threads.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSet>
#include <map>
#include <mutex>

namespace zv::rewrite {

namespace {

// canonicalFilePath resolves links but is empty for a path that does not exist, so a folder not
// yet made falls back to its cleaned absolute path: "/x/a/../out" gives "/x/out".
QString canonical(const QString& path) {
    const QString resolved = QFileInfo(path).canonicalFilePath();
    return resolved.isEmpty() ? QDir::cleanPath(QFileInfo(path).absoluteFilePath()) : resolved;
}

// The added slash keeps "/x/articles2" from counting as inside "/x/articles".
bool within(const QString& path, const QString& folder) {
    return path == folder || path.startsWith(folder + u'/');
}

// The articles in a folder, with their paths below it, in name order. The
// walk runs over the folder's absolute path: QDir gives a relative path back
// unchanged, so "../articles/a.txt" would leave the output folder.
std::vector<std::pair<QString, QString>> articlesIn(const QString& folder,
                                                    const BatchInputs& inputs) {
    std::vector<std::pair<QString, QString>> found;
    const QDir base(QDir::cleanPath(QFileInfo(folder).absoluteFilePath()));
    QDirIterator walk(
        base.path(), inputs.nameFilters, QDir::Files | QDir::NoDotAndDotDot,
        inputs.recursive ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags);
    const QDir given(folder);
    while (walk.hasNext()) {
        const QString path = walk.next();
        if (!walk.fileInfo().isFile())
            continue;  // a link to a FIFO, a device or nothing
        const QString relative = base.relativeFilePath(path);
        found.emplace_back(given.filePath(relative), relative);
    }
    // QString compares UTF-16 code units, so "B.txt" sorts before "a.txt".
    std::sort(found.begin(), found.end(),
              [](const auto& a, const auto& b) { return a.second < b.second; });
    return found;
}

// Where an article's output goes: below the output folder, never beside it.
QString outputPathFor(const QString& outputDir, const QString& relative) {
    // Only an absolute path or one that climbs with ".." could land outside outputDir;
    // batchTargets calls this before anything is written, so the whole batch is refused.
    if (QDir::isAbsolutePath(relative) || relative == u".." || relative.startsWith(u"../"))
        throw BatchError(
            QStringLiteral("%1 不在输入文件夹之内，不会写到输出文件夹以外。没有写入任何文件。")
                .arg(relative));
    return QDir(outputDir).filePath(relative);
}

}  // namespace

// An image compiled in this process has no file; a removed file is recompiled by the next rewrite;
// one that could not be removed is left for the user to delete.
QString damagedImageReason(const DamagedImageError& e) {
    if (e.file().isEmpty())
        return QStringLiteral("编译好的词库已损坏。");
    if (e.fileGone())
        return QStringLiteral(
                   "词库的编译文件 %1 已损坏，已将其删除；再改写一次即会从词库重新编译。")
            .arg(e.file());
    return QStringLiteral("词库的编译文件 %1 已损坏，且无法删除。请删除这个文件，再改写一次。")
        .arg(e.file());
}

// Each known error type gets its own message, and the not-text and missing-replacement reasons get
// their closing full stop here; any other exception becomes an internal error showing what() in
// the local 8-bit encoding.
QString articleFailureReason(const std::exception& e, const QString& tooLargeAdvice) {
    if (const auto* file = dynamic_cast<const FileError*>(&e))
        return file->kind() == FileError::Kind::TooLarge ? file->reason() + tooLargeAdvice
                                                         : file->reason();
    if (const auto* text = dynamic_cast<const NotTextError*>(&e))
        return text->reason() + u'。';
    if (const auto* missing = dynamic_cast<const MissingReplacementError*>(&e))
        return missingReplacementMessage(missing->word()) + u'。';
    if (const auto* damaged = dynamic_cast<const DamagedImageError*>(&e))
        return damagedImageReason(*damaged);
    if (const auto* segmenter = dynamic_cast<const SegmenterError*>(&e))
        return segmenter->message();
    if (dynamic_cast<const std::bad_alloc*>(&e))
        return QStringLiteral("内存不足。");
    return QStringLiteral("内部错误（%1）。").arg(QString::fromLocal8Bit(e.what()));
}

RewriteResult rewriteFor(const BatchJob& job, RewriteRequest request, RandomSource& random) {
    return job.traced ? rewriteTraced(std::move(request), *job.library, random)
                      : rewrite(std::move(request), *job.library, random);
}

namespace {

// One article: read, rewritten as the job says, written whole or not at all.
// Returns false when its output was already there and is kept.
bool rewriteArticle(const BatchJob& job, const BatchTarget& target, std::size_t index,
                    unsigned threads) {
    // The seed depends only on the article's place, so its draws are the same whichever worker
    // takes it: seed 100 makes article 3 draw with 103.
    const std::uint64_t seed = job.seed + std::uint64_t(index);
    if (!job.overwrite && QFileInfo::exists(target.output))
        return false;
    RewriteRequest request = job.base;
    request.threads = threads;
    // A failing read throws, and runBatch records the reason as this article's failure.
    request.source = readArticle(target.input, job.inputEncoding, job.maxInputBytes,
                                 target.foundInFolder ? FileKinds::RegularOnly : FileKinds::Any)
                         .text;
    SeededRandom random(seed);
    RewriteResult result = rewriteFor(job, std::move(request), random);
    // The output is always UTF-8 with LF breaks, whatever the input's encoding.
    writeFileAtomically(target.output,
                        articleBytes(std::move(result.output), TextEncoding::Utf8, LineBreaks::Lf));
    // Only a success is told here; kept and failed articles are told by runBatch's worker.
    if (job.onArticle)
        job.onArticle(index, ArticleOutcome{&result, nullptr});
    return true;
}

void makeOutputFolders(const std::vector<BatchTarget>& targets) {
    // made spares a second mkpath for a folder shared by several outputs. A failure throws before
    // any article is written, but folders made so far stay.
    QSet<QString> made;
    for (const BatchTarget& target : targets) {
        const QString folder = QFileInfo(target.output).path();
        if (!made.contains(folder) && !QDir().mkpath(folder))
            throw BatchError(
                QStringLiteral("%1：无法创建输出文件夹。没有写入任何文件。").arg(folder));
        made.insert(folder);
    }
}

}  // namespace

BatchJob batchJobFor(const store::Store& store, const RewriteOptions& options, bool htmlView) {
    if (lacksKeyword(options))
        throw BatchError(noKeywordMessage());
    BatchJob job;
    job.base.options = options;
    job.base.htmlView = htmlView;
    job.base.protectedWords = store.protectedWords();
    job.databasePath = store.path();
    return job;
}

QString suggestedOutputFolder(const QStringList& inputs) {
    if (inputs.isEmpty())
        return {};
    const QFileInfo first(inputs.first());
    QString folder = first.isDir() ? first.absoluteFilePath() + QStringLiteral("-伪原创")
                                   : first.absolutePath() + QStringLiteral("/伪原创");
    const QString base = folder;
    // Only a regular file of that name is stepped past, trying base2, base3 and on; an existing
    // folder is reused as it is.
    for (int n = 2; QFileInfo(folder).isFile(); ++n)
        folder = base + QString::number(n);
    return folder;
}

bool outputFolderAmongInputs(const QString& outputFolder, const QStringList& inputs) {
    const QString output = canonical(outputFolder);
    for (const QString& path : inputs) {
        const QFileInfo input(path);
        // An input folder catches the output when it is that folder or below it; an input file
        // only when the output is exactly the file's folder, so output "/x/sub" passes for input
        // "/x/a.txt".
        const QString folder = canonical(input.isDir() ? input.filePath() : input.path());
        if (input.isDir() ? within(output, folder) : output == folder)
            return true;
    }
    return false;
}

std::vector<BatchTarget> batchTargets(const BatchInputs& inputs, const QString& outputDir) {
    std::vector<BatchTarget> targets;
    std::map<QString, QString> inputOf;  // relative output path -> the input going there
    auto add = [&](const QString& input, const QString& relative, bool foundInFolder) {
        // emplace keeps the first input for a relative path, so the error names both: "/x/a.txt"
        // and "/y/a.txt" given by themselves both map to "a.txt".
        const auto [at, fresh] = inputOf.emplace(relative, input);
        if (!fresh)
            throw BatchError(QStringLiteral("%1 和 %2 会写到同一个输出文件 %3，结果会互相覆盖。")
                                 .arg(at->second, input, relative));
        targets.push_back({input, outputPathFor(outputDir, relative), foundInFolder});
    };
    for (const QString& path : inputs.paths) {
        // A missing input is an article like the others: its read fails, it
        // is named among the failures, and the rest of the batch goes on.
        const QFileInfo info(path);
        // Anything not a folder, a missing path included, is one article placed by its file name
        // alone.
        if (!info.isDir()) {
            add(path, info.fileName(), false);
            continue;
        }
        for (const auto& [file, relative] : articlesIn(path, inputs))
            add(file, relative, true);
    }
    return targets;
}

std::optional<QString> overwriteConflict(const std::vector<BatchTarget>& targets,
                                         const QString& databasePath) {
    // Files are compared by identity rather than path; a path with no identity, such as one not
    // there, stays out of the map.
    std::map<FileIdentity, QString> inputs;
    for (const BatchTarget& target : targets)
        if (const auto id = fileIdentity(target.input))
            inputs.emplace(*id, target.input);
    const auto database = fileIdentity(databasePath);
    const QStringList databaseFiles = store::databaseFiles(databasePath);
    for (const BatchTarget& target : targets) {
        // SQLite's own files beside the library, there or not: a batch
        // output written as its journal would be played back into it.
        const QString name = QFileInfo(target.output).fileName();
        for (const QString& own : databaseFiles)
            if (QFileInfo(own).fileName() == name && samePlace(target.output, own))
                return QStringLiteral("%1：这是词库数据库的文件，不会写它。没有写入任何文件。")
                    .arg(target.output);
        const auto id = fileIdentity(target.output);
        if (!id)
            continue;  // nothing there yet
        if (database && *id == *database)
            return QStringLiteral("%1：这是词库数据库本身，不会覆盖它。没有写入任何文件。")
                .arg(target.output);
        if (const auto input = inputs.find(*id); input != inputs.end())
            return QStringLiteral(
                       "输出文件 %1 就是输入文件 %2：改写结果会覆盖原文。没有写入任何文件。"
                       "请选择另一个输出文件夹。")
                .arg(target.output, input->second);
    }
    return std::nullopt;
}

BatchReport runBatch(const BatchJob& job, const std::vector<BatchTarget>& targets,
                     const BatchProgress& progress, const std::atomic<bool>* cancel) {
    if (const auto conflict = overwriteConflict(targets, job.databasePath))
        throw BatchError(*conflict);
    makeOutputFolders(targets);

    QElapsedTimer clock;
    clock.start();
    BatchReport report;
    report.total = targets.size();
    // Each slot is written only by the worker that took its index, so it needs no lock, and is
    // read after runParts returns.
    std::vector<std::optional<QString>> failures(targets.size());
    std::atomic<std::size_t> next{0};
    std::mutex reporting;
    std::size_t finished = 0;
    const unsigned cores = threadsFor(job.threads);
    // A lone worker hands all cores to its article: 8 cores and 3 targets give 3 workers at 1
    // thread each; 1 target gives 1 worker with 8.
    const auto workers = unsigned(std::min<std::size_t>(cores, targets.size()));
    // With a worker on each core, an article's own work stays on its worker.
    const unsigned perArticle = workers > 1 ? 1 : cores;
    auto worker = [&] {
        for (std::size_t i = next++; i < targets.size(); i = next++) {
            // An article already started when cancel is set still finishes and is written.
            if (cancel && cancel->load())
                return;
            bool written = false;
            try {
                written = rewriteArticle(job, targets[i], i, perArticle);
            } catch (const std::exception& e) {
                failures[i] = articleFailureReason(e, job.tooLargeAdvice);
            }
            // Told outside the lock, so onArticle can run on several threads at once.
            if (job.onArticle && !written)
                job.onArticle(i, ArticleOutcome{nullptr, failures[i] ? &*failures[i] : nullptr});
            // The lock covers the counts, finished and each progress call, so progress runs one at
            // a time with finished rising by one.
            const std::lock_guard lock(reporting);
            if (!failures[i])
                ++(written ? report.done : report.kept);
            if (progress)
                progress(++finished, targets.size(), targets[i].input);
        }
    };
    runParts(workers, [&](std::size_t) { worker(); });

    // Gathered after all workers return, so failures follow the targets' order, not the order
    // articles ended.
    for (std::size_t i = 0; i < targets.size(); ++i)
        if (failures[i])
            report.failures.push_back({targets[i].input, *failures[i]});
    // A cancel set after the last article ended does not count as cancelled.
    report.cancelled = cancel && cancel->load() && finished < targets.size();
    report.seconds = double(clock.elapsed()) / 1000;
    return report;
}

QString failuresReport(const BatchReport& report) {
    QStringList lines;
    for (const BatchFailure& failure : report.failures)
        lines << failure.input + u'：' + failure.reason;
    return lines.join(u'\n');
}

}  // namespace zv::rewrite
