#include "cli/RewriteCommand.h"

#include "cli/Report.h"

#include "rewrite/BatchTargets.h"
#include "rewrite/Generate.h"
#include "settings/PanelValues.h"
#include "store/WordLibrary.h"
#include "util/Files.h"
#include "util/ProgramFolder.h"
#include "util/Text.h"

#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

namespace zv::cli {

namespace {

// The editor's text for an input file's bytes: decoded, a UTF-8 byte order
// mark dropped, every line break CR LF. The bytes are let go as soon as they
// are decoded.
QString decodeInput(QByteArray bytes, Encoding encoding, const QString& name) {
    // Stateless: a character cut off at the end of the input is an error too.
    const auto flags = QStringConverter::Flag::Stateless;
    QStringDecoder decoder = encoding == Encoding::Gbk
                                 ? QStringDecoder("GB18030", flags)
                                 : QStringDecoder(QStringDecoder::Utf8, flags);
    QString text = decoder(bytes);
    bytes = QByteArray();
    text.squeeze();  // the decoder makes room for one code unit per byte
    if (decoder.hasError())
        throw Failure{QStringLiteral("%1：不是有效的 %2 文本。")
                          .arg(name, encoding == Encoding::Gbk ? QStringLiteral("GBK/GB18030")
                                                               : QStringLiteral("UTF-8"))};
    return withCrLfBreaks(std::move(text));
}

QByteArray encodeOutput(QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text.toUtf8();
}

// An input larger than the limit is refused before it fills memory; the
// message says how to raise the limit.
template <typename Read>
QByteArray readLimited(Read&& read) {
    try {
        return read();
    } catch (const FileError& e) {
        if (e.kind() == FileError::Kind::TooLarge)
            throw Failure{e.message() +
                          QStringLiteral("如确需处理，请用 --max-input-mb 提高上限。")};
        throw Failure{e.message()};
    }
}

QByteArray readInputFile(const QString& path, qint64 maxBytes) {
    return readLimited([&] { return readWholeFile(path, maxBytes); });
}

QByteArray readStandardInput(qint64 maxBytes) {
    return readLimited(
        [&] { return readWholeStream(STDIN_FILENO, QStringLiteral("标准输入"), maxBytes); });
}

// Everything a rewrite needs that does not change from file to file.
struct Job {
    QString databasePath;
    std::shared_ptr<const rewrite::SubstitutionLibrary> library;
    rewrite::GenerateRequest base;
    Encoding encoding;
    std::uint64_t seed;
    qint64 maxInputBytes;
};

Job prepareJob(const RewriteOptions& options, const QString& programFolder) {
    const QString path =
        options.databasePath.isEmpty() ? databasePath(programFolder) : options.databasePath;
    const auto store = store::WordLibrary::open(path, store::WordLibrary::Access::ReadOnly);
    const settings::PanelValues panel = settings::storedPanelValues(*store);

    Job job{path,
            std::make_shared<const rewrite::SubstitutionLibrary>(store->readContents()),
            {},
            options.encoding,
            options.seed.value_or(rewrite::SeededRandom::freshSeed()),
            options.maxInputMegabytes * 1024 * 1024};
    auto& r = job.base;
    r.stripTags = options.stripTags.value_or(panel.switches[0]);
    r.insertKeywords = options.insertKeywords.value_or(panel.switches[1]);
    r.perClause = options.perClause.value_or(panel.switches[2]);
    r.htmlView = options.htmlView;
    r.keywords = rewrite::keywordRowsOf(panel);
    r.frequency = panel.frequency;
    if (r.insertKeywords && !rewrite::anyKeyword(r.keywords))
        throw Failure{QStringLiteral("关键词不能为空！")};
    return job;
}

QByteArray rewriteBytes(const Job& job, QByteArray input, const QString& name, std::uint64_t seed) {
    rewrite::GenerateRequest request = job.base;
    request.source = decodeInput(std::move(input), job.encoding, name);
    rewrite::SeededRandom random(seed);
    try {
        return encodeOutput(rewrite::generate(std::move(request), *job.library, random).output);
    } catch (const rewrite::MissingReplacementError& e) {
        throw Failure{QStringLiteral("%1：词库中的原词“%2”没有替换词。").arg(name, e.word())};
    }
}

int rewriteOne(const Job& job, const QStringList& files) {
    const bool fromStdin = files.isEmpty();
    QByteArray input = fromStdin ? readStandardInput(job.maxInputBytes)
                                 : readInputFile(files.first(), job.maxInputBytes);
    const QByteArray output = rewriteBytes(
        job, std::move(input), fromStdin ? QStringLiteral("标准输入") : files.first(), job.seed);
    writeStandardOutput(output);
    return 0;
}

// A progress bar on standard error, drawn only when it is a terminal.
class Progress {
public:
    explicit Progress(qsizetype total) : total_(total), shown_(isatty(STDERR_FILENO) == 1) {}
    void step() {
        if (!shown_)
            return;
        const std::lock_guard lock(mutex_);
        ++done_;
        const int width = 30;
        const int filled = int(done_ * width / total_);
        std::fprintf(stderr, "\r[%s%s] %lld/%lld", std::string(std::size_t(filled), '#').c_str(),
                     std::string(std::size_t(width - filled), ' ').c_str(),
                     static_cast<long long>(done_), static_cast<long long>(total_));
        if (done_ == total_)
            std::fputc('\n', stderr);
    }

private:
    qsizetype total_;
    qsizetype done_ = 0;
    bool shown_;
    std::mutex mutex_;
};

std::vector<rewrite::BatchTarget> batchTargets(const QStringList& files, const QString& outputDir) {
    std::set<QString> names;
    std::vector<rewrite::BatchTarget> targets;
    for (const QString& file : files) {
        const QString name = QFileInfo(file).fileName();
        if (!names.insert(name).second)
            throw Failure{QStringLiteral("有两个输入文件同名（%1），结果会互相覆盖。").arg(name)};
        targets.push_back({file, QDir(outputDir).filePath(name)});
    }
    return targets;
}

int rewriteBatch(const Job& job, const QStringList& files, const QString& outputDir) {
    const std::vector<rewrite::BatchTarget> targets = batchTargets(files, outputDir);
    if (const auto conflict = rewrite::overwriteConflict(targets, job.databasePath))
        throw Failure{*conflict};
    if (!QDir().mkpath(outputDir))
        throw Failure{QStringLiteral("%1：无法创建输出文件夹。").arg(outputDir)};

    Progress progress(qsizetype(targets.size()));
    std::atomic<std::size_t> next{0};
    std::atomic<bool> anyFailed{false};
    std::mutex errors;
    auto worker = [&] {
        for (std::size_t i = next++; i < targets.size(); i = next++) {
            const rewrite::BatchTarget& target = targets[i];
            try {
                writeFileAtomically(
                    target.output, rewriteBytes(job, readInputFile(target.input, job.maxInputBytes),
                                                target.input, job.seed + std::uint64_t(i)));
            } catch (const Failure& f) {
                anyFailed = true;
                const std::lock_guard lock(errors);
                printError(f.message);
            } catch (const std::exception& e) {
                anyFailed = true;
                const std::lock_guard lock(errors);
                printError(QStringLiteral("%1：%2").arg(target.input, messageOf(e)));
            }
            progress.step();
        }
    };
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    std::vector<std::thread> threads;
    for (unsigned t = 1; t < std::min<unsigned>(cores, unsigned(targets.size())); ++t)
        threads.emplace_back(worker);
    worker();
    for (auto& thread : threads)
        thread.join();
    return anyFailed ? 1 : 0;
}

}  // namespace

int runRewrite(const RewriteOptions& options, const QString& programFolder) {
    return reported([&] {
        const Job job = prepareJob(options, programFolder);
        return options.outputDir.isEmpty() ? rewriteOne(job, options.files)
                                           : rewriteBatch(job, options.files, options.outputDir);
    });
}

}  // namespace zv::cli
