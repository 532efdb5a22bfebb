#include "cli/JsonlStream.h"

#include "cli/JsonlRecord.h"
#include "cli/Report.h"
#include "cli/RewriteReport.h"
#include "rewrite/Articles.h"
#include "rewrite/RewriteJson.h"
#include "util/Files.h"
#include "util/Heap.h"
#include "util/JsonWriter.h"
#include "util/OrderedWork.h"
#include "util/Threads.h"

#include <fcntl.h>
#include <unistd.h>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <new>
#include <optional>
#include <utility>
#include <vector>

namespace zv::cli {

namespace {

using namespace Qt::StringLiterals;

const QString kRecordForm =
    QStringLiteral("每行应是一个 JSON 对象，如 {\"id\": 1, \"text\": \"文章\"}。");

// Lines of the stream taken together, so that a worker is handed several at
// a time and one allocation holds them all: each line without its break,
// then kPlainRecordRoom NUL bytes, so that it is read in place. A line over
// the limit keeps none of its bytes.
class LineGroup {
public:
    static constexpr int kMaxLines = 16;
    static constexpr qsizetype kMaxBytes = 64 * 1024;

    struct Line {
        qsizetype start = 0;
        qsizetype size = 0;
        bool tooLong = false;
    };

    // Room for a full group at once: a group that grows is copied each time.
    explicit LineGroup(qint64 maxLineBytes) : maxLineBytes_(maxLineBytes) {
        bytes_.reserve(kMaxBytes + kMaxBytes / 4);
    }

    int count() const { return count_; }
    bool full() const { return count_ == kMaxLines || bytes_.size() >= kMaxBytes; }
    Line line(int i) const { return lines_[std::size_t(i)]; }
    QByteArrayView bytesOf(const Line& line) const {
        return QByteArrayView(bytes_.constData() + line.start, line.size);
    }
    std::size_t weight() const { return std::size_t(bytes_.size()); }

    // The line being read: begun, pieces added, then kept or dropped.
    void beginLine() {
        lineStart_ = bytes_.size();
        lineTooLong_ = false;
    }
    void add(QByteArrayView piece) {
        if (lineTooLong_)
            return;
        const qsizetype lineSize = bytes_.size() - lineStart_ + piece.size();
        if (lineSize > maxLineBytes_) {
            bytes_.truncate(lineStart_);
            lineTooLong_ = true;
            return;
        }
        // A line grows to the limit at most, where appending would double past it.
        const qsizetype needed = lineStart_ + lineSize + kPlainRecordRoom;
        if (needed > bytes_.capacity())
            bytes_.reserve(std::min<qsizetype>(lineStart_ + maxLineBytes_ + kPlainRecordRoom,
                                               std::max(needed, 2 * bytes_.capacity())));
        bytes_.append(piece);
    }
    bool lineTooLong() const { return lineTooLong_; }
    QByteArrayView lineSoFar() const {
        return QByteArrayView(bytes_.constData() + lineStart_, bytes_.size() - lineStart_);
    }
    void removeFromLine(qsizetype from, qsizetype count) {
        bytes_.remove(lineStart_ + from, count);
    }
    void dropLine() { bytes_.truncate(lineStart_); }
    void keepLine() {
        lines_[std::size_t(count_++)] = Line{lineStart_, bytes_.size() - lineStart_, lineTooLong_};
        bytes_.append(kPlainRecordRoom, '\0');
    }

private:
    QByteArray bytes_;
    std::array<Line, kMaxLines> lines_{};
    int count_ = 0;
    qint64 maxLineBytes_;
    qsizetype lineStart_ = 0;
    bool lineTooLong_ = false;
};

// The lines of a stream, read a block at a time, so that a line is never
// held beyond the limit whatever the stream holds.
class LineReader {
public:
    LineReader(int fd, QString name, qint64 maxLineBytes)
        : fd_(fd), name_(std::move(name)), maxLineBytes_(maxLineBytes) {}

    // The next lines that are not blank: one at least, and more only while
    // they are whole in what was read already, so that a peer that writes a
    // line and waits for its answer gets it. Nothing at the end of the stream.
    std::optional<LineGroup> next() {
        LineGroup group(maxLineBytes_);
        while (!group.full() && (group.count() == 0 || wholeLineInHand()) && addLine(group)) {
        }
        if (group.count() == 0)
            return std::nullopt;
        return group;
    }

    // Why the stream ended before its end; empty when it did not.
    const QString& error() const { return error_; }

private:
    static constexpr qsizetype kBlockBytes = 128 * 1024;

    static bool isBlank(QByteArrayView bytes) {
        return std::all_of(bytes.begin(), bytes.end(),
                           [](char c) { return c == ' ' || c == '\t' || c == '\r'; });
    }

    bool wholeLineInHand() const {
        return std::memchr(block_.constData() + at_, '\n', std::size_t(block_.size() - at_)) !=
               nullptr;
    }

    // Adds the next line that is not blank; false at the end of the stream,
    // or when the group has lines and no whole line is left in hand.
    bool addLine(LineGroup& group) {
        for (;;) {
            group.beginLine();
            if (!readLine(group))
                return false;
            if (!group.lineTooLong() && isBlank(group.lineSoFar())) {
                group.dropLine();
                if (group.count() > 0 && !wholeLineInHand())
                    return false;
                continue;
            }
            group.keepLine();
            return true;
        }
    }

    // The line's bytes, into the group's line begun; false when the stream
    // has no more.
    bool readLine(LineGroup& group) {
        bool any = false;
        for (;;) {
            if (at_ == block_.size() && !fill())
                break;
            const char* from = block_.constData() + at_;
            const auto* end =
                static_cast<const char*>(std::memchr(from, '\n', std::size_t(block_.size() - at_)));
            const qsizetype length = end ? end - from : block_.size() - at_;
            group.add(QByteArrayView(from, length));
            at_ += length + (end ? 1 : 0);
            any = true;
            if (end)
                break;
        }
        if (!any)
            return false;
        if (group.lineSoFar().endsWith('\r'))
            group.removeFromLine(group.lineSoFar().size() - 1, 1);
        if (first_ && group.lineSoFar().startsWith("\xEF\xBB\xBF"))
            group.removeFromLine(0, 3);  // a byte order mark, as some editors write
        first_ = false;
        return true;
    }

    bool fill() {
        if (ended_)
            return false;
        block_.resize(kBlockBytes);
        at_ = 0;
        for (;;) {
            const ssize_t n = ::read(fd_, block_.data(), std::size_t(block_.size()));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                error_ = QStringLiteral("无法读取 %1（%2），后面的行没有改写。")
                             .arg(name_, systemErrorText(errno));
            block_.resize(std::max<ssize_t>(n, 0));
            ended_ = n <= 0;
            return n > 0;
        }
    }

    int fd_;
    QString name_;
    qint64 maxLineBytes_;
    QByteArray block_;
    qsizetype at_ = 0;
    bool first_ = true;
    bool ended_ = false;
    QString error_;
};

struct RewrittenGroup {
    QByteArray json;  // a line each
    std::size_t failed = 0;
    bool outOfMemory = false;
};

// Writes a failed line's answer at the end of `out`; false, for the caller
// to return.
bool failedLine(QByteArray& out, QByteArrayView idJson, const QString& reason) {
    JsonWriter json(out);
    json.beginObject();
    json.key("id"_L1);
    json.rawValue(idJson);
    json.field("error"_L1, reason);
    json.endObject();
    return false;
}

const QByteArray kNullId = QByteArrayLiteral("null");

// What seeds a record's draws: a string id itself, a number as the stream
// writes it back.
QString idName(const QJsonValue& id) {
    return id.isString() ? id.toString() : QString::fromUtf8(compactJson(id));
}

QString unreadableReason(const QJsonParseError& error) {
    if (error.error == QJsonParseError::IllegalUTF8String)
        return QStringLiteral("这一行不是有效的 UTF-8 文本（第 %1 个字节处）。输入须是 UTF-8。")
            .arg(error.offset + 1);
    return QStringLiteral("这一行不是有效的 JSON（第 %1 个字节处）。").arg(error.offset + 1) +
           kRecordForm;
}

// Rewrites the records, each as the job rewrites one article; called from
// several threads at once.
class RecordRewriter {
public:
    RecordRewriter(const rewrite::BatchJob& job, bool withSpans)
        : job_(job), withSpans_(withSpans) {}

    // The group's answers, a line each in its order, in one buffer. Never
    // throws: answers that cannot be held together end the stream with the
    // reason.
    RewrittenGroup rewrite(const LineGroup& group) const {
        RewrittenGroup answers;
        try {
            // Each answer is about as long as its line, and its text is
            // written into room for three bytes a character.
            answers.json.reserve(qsizetype(group.weight()) * 3 / 2 + group.count() * 256);
            for (int i = 0; i < group.count(); ++i) {
                const LineGroup::Line line = group.line(i);
                if (!answer(answers.json, group.bytesOf(line), line.tooLong))
                    ++answers.failed;
                answers.json += '\n';
            }
        } catch (const std::bad_alloc&) {
            answers.outOfMemory = true;
        }
        return answers;
    }

private:
    // Writes the line's answer at the end of `out`; whether it was
    // rewritten. Reading a line takes room as long as the line, which may
    // run short: what a failure left half written goes again.
    bool answer(QByteArray& out, QByteArrayView line, bool tooLong) const {
        if (tooLong)
            return failedLine(out, kNullId,
                              QStringLiteral("这一行超过 %1 MB 的上限，没有改写。")
                                      .arg(job_.maxInputBytes / (1024 * 1024)) +
                                  job_.tooLargeAdvice);
        const qsizetype start = out.size();
        try {
            if (std::optional<PlainRecord> record = readPlainRecordInPlace(line))
                return rewritten(out, record->idJson, record->idName, std::move(record->article));
            return readByQt(out, QByteArray::fromRawData(line.data(), line.size()));
        } catch (const std::exception& e) {
            out.truncate(start);
            return failedLine(out, kNullId, rewrite::articleFailureReason(e, job_.tooLargeAdvice));
        }
    }

    // Every line the fast reader leaves: Qt's reader says what is wrong
    // with it, or reads what it holds.
    bool readByQt(QByteArray& out, const QByteArray& bytes) const {
        QJsonParseError parsed{};
        const QJsonDocument document = QJsonDocument::fromJson(bytes, &parsed);
        if (parsed.error != QJsonParseError::NoError)
            return failedLine(out, kNullId, unreadableReason(parsed));
        if (!document.isObject())
            return failedLine(out, kNullId, QStringLiteral("这一行不是 JSON 对象。") + kRecordForm);
        const QJsonObject record = document.object();
        const QJsonValue id = record.value(QLatin1StringView("id"));
        if (!id.isString() && !id.isDouble())
            return failedLine(
                out, kNullId,
                QStringLiteral("这一行没有 id，或 id 不是字符串或数字。") + kRecordForm);
        const QByteArray idJson = compactJson(id);
        const QJsonValue text = record.value(QLatin1StringView("text"));
        if (!text.isString())
            return failedLine(
                out, idJson, QStringLiteral("这一行没有 text，或 text 不是字符串。") + kRecordForm);
        QString article;
        try {
            article = rewrite::articleFromText(text.toString()).text;
        } catch (const std::exception& e) {
            return failedLine(out, idJson, rewrite::articleFailureReason(e, job_.tooLargeAdvice));
        }
        return rewritten(out, idJson, idName(id), std::move(article));
    }

    // `article` is the record's text as articleFromText makes it.
    bool rewritten(QByteArray& out, const QByteArray& idJson, const QString& idName,
                   QString article) const {
        const qsizetype start = out.size();
        try {
            rewrite::RewriteRequest request = job_.base;
            // The stream's workers share the cores; a record never adds threads.
            request.threads = 1;
            request.source = std::move(article);
            rewrite::SeededRandom random(rewrite::seedFor(job_.seed, idName));
            rewrite::RewriteResult result =
                rewrite::rewriteTraced(std::move(request), *job_.library, random);
            // The record writes the output's CR LF breaks as LF.
            rewrite::appendRecordJson(out, idJson, result.output, result, *job_.library, withSpans_,
                                      rewrite::RecordOrder::IdAndTextFirst);
            return true;
        } catch (const std::exception& e) {
            out.truncate(start);
            return failedLine(out, idJson, rewrite::articleFailureReason(e, job_.tooLargeAdvice));
        }
    }

    const rewrite::BatchJob& job_;
    bool withSpans_;
};

// Standard output, written a run of ready lines at a time, so that a reader
// at the other end of a pipe gets each answer as soon as it is in order.
// The groups' answers go out as they are, without being joined first.
class LineWriter {
public:
    bool write(RewrittenGroup answers, bool more) {
        failed_ += answers.failed;
        try {
            if (answers.outOfMemory)
                throw std::bad_alloc();
            pendingBytes_ += answers.json.size();
            pending_.push_back(std::move(answers.json));
            if (more && pendingBytes_ < kFlushBytes && pending_.size() < kMaxPieces)
                return true;
            writeStandardOutput(pending_);
            pending_.clear();
            pendingBytes_ = 0;
        } catch (const Failure& failure) {
            error_ = failure.message;
            return false;
        } catch (const std::bad_alloc&) {
            error_ = QStringLiteral("内存不足，输出没有写完。");
            return false;
        }
        return true;
    }
    std::size_t failed() const { return failed_; }
    const QString& error() const { return error_; }

private:
    static constexpr qsizetype kFlushBytes = 1024 * 1024;
    static constexpr std::size_t kMaxPieces = 64;
    std::vector<QByteArray> pending_;
    qsizetype pendingBytes_ = 0;
    std::size_t failed_ = 0;
    QString error_;
};

// The stream's input, opened; standard input stays open.
class InputStream {
public:
    explicit InputStream(const QString& path) : name_(inputName(path)) {
        if (path == u"-")
            return;
        fd_ = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        if (fd_ < 0)
            throw Failure{QStringLiteral("无法打开 %1（%2）。请检查文件名和权限。")
                              .arg(path, systemErrorText(errno))};
    }
    ~InputStream() {
        if (fd_ != STDIN_FILENO)
            ::close(fd_);
    }
    InputStream(const InputStream&) = delete;
    InputStream& operator=(const InputStream&) = delete;
    int fd() const { return fd_; }
    const QString& name() const { return name_; }

private:
    int fd_ = STDIN_FILENO;
    QString name_;
};

}  // namespace

int rewriteJsonl(const rewrite::BatchJob& job, const JsonlStreamOptions& options) {
    const InputStream input(options.input);
    // The records' buffers are made and freed again and again: a few lines'
    // worth of them is kept for the next records.
    keepFreedMemory(std::size_t(16) * 1024 * 1024);
    LineReader reader(input.fd(), input.name(), job.maxInputBytes);
    const unsigned workers = threadsFor(job.threads);
    const RecordRewriter rewriter(job, options.withSpans);
    LineWriter writer;
    // Groups of records enough to keep every worker busy while the oldest
    // is still being rewritten, even when the thread at it is set aside by
    // the system for a few milliseconds (the reader shares the cores); a
    // limit's worth of bytes keeps long records from piling up.
    const WorkWindow window{16 * std::size_t(workers), std::size_t(job.maxInputBytes)};
    runInOrder<LineGroup>(
        workers, window, [&] { return reader.next(); },
        [&](const LineGroup& group) { return rewriter.rewrite(group); },
        [](const LineGroup& group) { return group.weight(); },
        [&](RewrittenGroup answers, bool more) { return writer.write(std::move(answers), more); });
    if (!writer.error().isEmpty())
        throw Failure{writer.error()};
    if (!reader.error().isEmpty())
        printError(reader.error());
    if (writer.failed() > 0)
        printError(
            QStringLiteral("有 %1 行没有改写，原因见输出中带 error 的记录。").arg(writer.failed()));
    return writer.failed() > 0 || !reader.error().isEmpty() ? 1 : 0;
}

}  // namespace zv::cli
