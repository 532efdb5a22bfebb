#include "cli/RewriteCommand.h"

#include "rewrite/Generate.h"
#include "settings/PanelValues.h"
#include "store/WordLibrary.h"
#include "util/ProgramFolder.h"
#include "util/Text.h"

#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

namespace zv::cli {

namespace {

// A failure with the message for standard error.
struct Failure {
    QString message;
};

void printError(const QString& message) {
    std::fprintf(stderr, "zorvaneseo-cli: %s\n", message.toUtf8().constData());
}

// The editor's text for an input file's bytes: decoded, a UTF-8 byte order
// mark dropped, every line break CR LF.
QString decodeInput(const QByteArray& bytes, Encoding encoding, const QString& name) {
    // Stateless: a character cut off at the end of the input is an error too.
    const auto flags = QStringConverter::Flag::Stateless;
    QStringDecoder decoder = encoding == Encoding::Gbk
                                 ? QStringDecoder("GB18030", flags)
                                 : QStringDecoder(QStringDecoder::Utf8, flags);
    const QString text = decoder(bytes);
    if (decoder.hasError())
        throw Failure{QStringLiteral("%1：不是有效的 %2 文本。")
                          .arg(name, encoding == Encoding::Gbk ? QStringLiteral("GBK/GB18030")
                                                               : QStringLiteral("UTF-8"))};
    return withCrLfBreaks(text);
}

QByteArray encodeOutput(QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text.toUtf8();
}

QByteArray readAllOf(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Failure{QStringLiteral("%1：无法读取（%2）。").arg(path, file.errorString())};
    return file.readAll();
}

QByteArray readStandardInput() {
    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly))
        throw Failure{QStringLiteral("无法读取标准输入。")};
    return in.readAll();
}

// Everything a rewrite needs that does not change from file to file.
struct Job {
    QString databasePath;
    std::shared_ptr<const rewrite::SubstitutionLibrary> library;
    rewrite::GenerateRequest base;
    Encoding encoding;
    std::uint64_t seed;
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
            options.seed.value_or(rewrite::SeededRandom::freshSeed())};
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

QByteArray rewriteBytes(const Job& job, const QByteArray& input, const QString& name,
                        std::uint64_t seed) {
    rewrite::GenerateRequest request = job.base;
    request.source = decodeInput(input, job.encoding, name);
    rewrite::SeededRandom random(seed);
    try {
        return encodeOutput(rewrite::generate(request, *job.library, random).output);
    } catch (const rewrite::MissingReplacementError& e) {
        throw Failure{QStringLiteral("%1：词库中的原词“%2”没有替换词。").arg(name, e.word())};
    }
}

int rewriteOne(const Job& job, const QStringList& files) {
    const bool fromStdin = files.isEmpty();
    const QByteArray input = fromStdin ? readStandardInput() : readAllOf(files.first());
    const QByteArray output =
        rewriteBytes(job, input, fromStdin ? QStringLiteral("标准输入") : files.first(), job.seed);
    if (std::fwrite(output.constData(), 1, std::size_t(output.size()), stdout) !=
            std::size_t(output.size()) ||
        std::fflush(stdout) != 0)
        throw Failure{QStringLiteral("无法写入标准输出。")};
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

bool sameFile(const QString& a, const QString& b) {
    const QString canonicalA = QFileInfo(a).canonicalFilePath();
    return !canonicalA.isEmpty() && canonicalA == QFileInfo(b).canonicalFilePath();
}

void writeResult(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);  // the old file stays whole until the new one is complete
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw Failure{QStringLiteral("%1：无法写入（%2）。").arg(path, file.errorString())};
}

int rewriteBatch(const Job& job, const QStringList& files, const QString& outputDir) {
    std::set<QString> names;
    for (const QString& file : files)
        if (!names.insert(QFileInfo(file).fileName()).second)
            throw Failure{QStringLiteral("有两个输入文件同名（%1），结果会互相覆盖。")
                              .arg(QFileInfo(file).fileName())};
    if (!QDir().mkpath(outputDir))
        throw Failure{QStringLiteral("%1：无法创建输出文件夹。").arg(outputDir)};

    Progress progress(files.size());
    std::atomic<qsizetype> next{0};
    std::atomic<bool> anyFailed{false};
    std::mutex errors;
    auto worker = [&] {
        for (qsizetype i = next++; i < files.size(); i = next++) {
            try {
                const QString target = QDir(outputDir).filePath(QFileInfo(files[i]).fileName());
                if (sameFile(target, job.databasePath))
                    throw Failure{
                        QStringLiteral("%1：这是词库数据库本身，不会覆盖它。").arg(target)};
                const QByteArray output =
                    rewriteBytes(job, readAllOf(files[i]), files[i], job.seed + std::uint64_t(i));
                writeResult(target, output);
            } catch (const Failure& f) {
                anyFailed = true;
                const std::lock_guard lock(errors);
                printError(f.message);
            } catch (const std::exception& e) {
                anyFailed = true;
                const std::lock_guard lock(errors);
                printError(
                    QStringLiteral("%1：%2").arg(files[i], QString::fromLocal8Bit(e.what())));
            }
            progress.step();
        }
    };
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    std::vector<std::thread> threads;
    for (unsigned t = 1; t < std::min<unsigned>(cores, unsigned(files.size())); ++t)
        threads.emplace_back(worker);
    worker();
    for (auto& thread : threads)
        thread.join();
    return anyFailed ? 1 : 0;
}

}  // namespace

int runRewrite(const RewriteOptions& options, const QString& programFolder) {
    try {
        const Job job = prepareJob(options, programFolder);
        return options.outputDir.isEmpty() ? rewriteOne(job, options.files)
                                           : rewriteBatch(job, options.files, options.outputDir);
    } catch (const Failure& f) {
        printError(f.message);
    } catch (const store::StoreError& e) {
        printError(e.message());
    } catch (const std::exception& e) {
        printError(QString::fromLocal8Bit(e.what()));
    }
    return 1;
}

}  // namespace zv::cli
