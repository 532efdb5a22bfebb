/*
 * Serves the rewriter over HTTP: start checks the settings, wires handlers into the HTTP library
 * and runs its listen loop on a thread of its own, and stop ends and joins it. Each routed request
 * first passes beforeRouting, which checks the bearer token and, for POST, the announced body
 * length and encoding, refusing with an answer that closes the connection. POST /rewrite reads a
 * JSON or form body, then enters a gate that bounds concurrent rewrites; GET /health reports the
 * library and GET / a page. The logger counts and times each request from the thread-local start
 * set before routing.
 */
#include "service/LocalService.h"

#include "rewrite/Batch.h"
#include "service/ServiceGate.h"
#include "util/Files.h"
#include "util/Threads.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <chrono>
#include <ctime>
#include <new>
#include <optional>
#include <thread>

namespace zv::service {

namespace {

using Clock = std::chrono::steady_clock;
using HandlerResponse = httplib::Server::HandlerResponse;

// The shortest token settingsProblem accepts; readTokenFile names it in its message for an empty
// file.
constexpr qsizetype kLeastTokenLength = 16;
// Seconds the server waits on a stalled read or write before dropping the connection, set in
// start.
constexpr int kReadTimeoutSeconds = 5;
constexpr int kWriteTimeoutSeconds = 5;
// An idle kept-alive connection is closed after this many seconds, and any connection after the
// request count below.
constexpr int kKeepAliveSeconds = 5;
constexpr std::size_t kKeepAliveRequests = 1000;
// Rewrites that may wait for a core, for each core.
constexpr unsigned kWaitingPerCore = 4;

// When the request on this thread began: its headers read. Each request is
// served on one thread from its headers to its answer.
thread_local std::optional<Clock::time_point> requestStart;

// Compact JSON labelled as UTF-8; the status is left as the caller set it.
void setJson(httplib::Response& res, const QJsonObject& object) {
    res.set_content(QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString(),
                    "application/json; charset=utf-8");
}

// The error shape of every refusal, for answers sent once the body has been read whole, so the
// connection may stay open.
void setError(httplib::Response& res, int status, const QString& message) {
    res.status = status;
    setJson(res, {{QStringLiteral("error"), message}});
}

// An answer sent before the body was read ends the connection, as what is
// left of the body cannot be told from a next request. The library keeps a
// connection open after any answer it wrote whole; an answer whose writer
// reports a failure once it has written everything makes it close.
void refuseUnread(httplib::Response& res, int status, const QString& message) {
    res.status = status;
    // Shared with the provider lambda, which runs after this function returns, so the text must
    // outlive the call.
    auto body = std::make_shared<const std::string>(
        QJsonDocument(QJsonObject{{QStringLiteral("error"), message}})
            .toJson(QJsonDocument::Compact)
            .toStdString());
    res.set_header("Connection", "close");
    res.set_content_provider(body->size(), "application/json; charset=utf-8",
                             [body](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                 // Writes everything from offset on in one call; returning false
                                 // then is the failure that makes the library close the
                                 // connection.
                                 sink.write(body->data() + offset, body->size() - offset);
                                 return false;
                             });
}

// Absent header: nullopt. Empty, non-digit or over 18 digits: all ones, which beforeRouting reads
// as not a number. Eighteen digits stay below 10^18, so stoull cannot overflow; "12a" or "-1" give
// the marker.
std::optional<std::uint64_t> contentLength(const httplib::Request& req) {
    if (!req.has_header("Content-Length"))
        return std::nullopt;
    const std::string value = req.get_header_value("Content-Length");
    if (value.empty() || value.size() > 18 ||
        value.find_first_not_of("0123456789") != std::string::npos)
        return std::uint64_t(-1);
    return std::stoull(value);
}

// Four significant digits: 1572864 bytes gives "1.5", 10485760 gives "10".
QString megabytes(qint64 bytes) {
    return QString::number(double(bytes) / (1024 * 1024), 'g', 4);
}

// Printable, short, one line: a path is the client's text.
QString loggedPath(const std::string& path) {
    // At most the first 200 bytes; then each control character, tab and DEL included, becomes '?',
    // so a path can never split the log line.
    QString out =
        QString::fromUtf8(path.data(), qsizetype(std::min<std::size_t>(path.size(), 200)));
    for (QChar& c : out)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = u'?';
    return out;
}

QString timeNow() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    // The milliseconds past the second, from the same instant as the seconds, printed with three
    // digits: 42 ms gives ".042".
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000;
    return QString::asprintf("%s.%03lld", text, static_cast<long long>(millis));
}

// Served at GET /, the one request beforeRouting lets through without a token.
const char* const kDescriptionPage = R"(<!DOCTYPE html>
<html lang="zh-CN"><head><meta charset="utf-8"><title>ZorvaneSEO伪原创 本地接口服务</title></head>
<body>
<h1>ZorvaneSEO伪原创 本地接口服务</h1>
<p>用本机的词库、设置和保护词改写文章，结果与 <code>zorvaneseo-cli rewrite</code> 改写一篇文章完全相同。</p>
<h2>POST /rewrite（JSON）</h2>
<p>请求体：<code>{"text": "文章", "stripHtml": true, "perClause": false, "keywords": true,
"wordAware": false, "view": "text", "seed": 1, "spans": false, "id": "任意"}</code>，除 text 外都可省略；
省略的选项用启动服务时的选项，再用词库中保存的设置。</p>
<p>回答：<code>{"id", "text", "replacements", "entries", "keywords", "changeRate"}</code>
（"spans": true 时另有 spans），与 <code>rewrite --jsonl</code> 的一行相同。</p>
<h2>POST /rewrite（表单，给采集器用）</h2>
<p><code>application/x-www-form-urlencoded</code> 或 <code>multipart/form-data</code>，字段 text 或 content；
字符集按 Content-Type 的 charset（UTF-8、GBK 或 GB18030，默认 UTF-8）。
回答为改写后的纯文本，字符集与请求相同。</p>
<h2>GET /health</h2>
<p>服务与词库的状态：<code>{"ok": true, "pairs": 词条数, "state": "…"}</code>。</p>
<h2>安全</h2>
<p>默认只在 127.0.0.1 上监听。在其他地址上监听时，每个请求（本页除外）都须带
<code>Authorization: Bearer 令牌</code>。请求体超过上限得到 413，服务忙时得到 503，错误的回答为
<code>{"error": "原因"}</code>。</p>
</body></html>
)";

// The connections' threads, as the HTTP library takes them.
class ConnectionQueue : public httplib::TaskQueue {
public:
    // Each connection the library accepts becomes a task of ConnectionThreads, made with both
    // counts; shutdown is passed straight through.
    ConnectionQueue(unsigned threads, unsigned waiting) : threads_(threads, waiting) {}
    void enqueue(std::function<void()> fn) override { threads_.enqueue(std::move(fn)); }
    void shutdown() override { threads_.shutdown(); }

private:
    ConnectionThreads threads_;
};

// SO_REUSEADDR only: with the library's default SO_REUSEPORT a second
// service would share the port without a word.
void socketOptions(socket_t sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
}

// A form carries the article only: its options are the service's.
ArticleRequest formArticle(QString text) {
    ArticleRequest request;
    request.text = std::move(text);
    return request;
}

// The article of a multipart form: the part `text`, else `content`, each in
// the charset its own Content-Type names, else (no Content-Type, or one
// without a charset) the request's; the answer
// goes back in the article's charset.
QString multipartArticle(const httplib::ContentReader& reader, Charset& charset) {
    // One kept field: its raw bytes and the charset they are decoded in.
    struct Field {
        std::string bytes;
        Charset charset;
    };
    std::optional<Field> text, content;
    Field* field = nullptr;
    std::optional<RequestError> refused;
    const bool read = reader(
        [&](const httplib::MultipartFormData& part) {
            // Only the first part named text and the first named content get a field; a repeat of
            // either, or any other part, gets none, so its bytes are dropped.
            std::optional<Field>* slot = part.name == "text"      ? &text
                                         : part.name == "content" ? &content
                                                                  : nullptr;
            field = slot && !*slot ? &slot->emplace() : nullptr;
            if (!field)
                return true;
            try {
                // A part without a charset of its own takes the request's; an unknown one stops
                // the reader, and its error is rethrown once the reader returns.
                field->charset = charsetOf(part.content_type, charset);
            } catch (const RequestError& e) {
                refused = e;
                return false;
            }
            return true;
        },
        [&](const char* data, std::size_t size) {
            if (field)
                field->bytes.append(data, size);
            return true;
        });
    // Checked before `read`, so a refused charset keeps its own status instead of the generic 400
    // below.
    if (refused)
        throw *refused;
    if (!read)
        throw RequestError(400, QStringLiteral("没有读到完整的表单（multipart）。"));
    // text wins over content when both are present; the chosen field's charset becomes the
    // answer's.
    const Field* chosen = text ? &*text : content ? &*content : nullptr;
    if (!chosen)
        throw RequestError(400, QStringLiteral("表单中没有字段 text 或 content（要改写的文章）。"));
    charset = chosen->charset;
    return fieldText(QByteArray::fromStdString(chosen->bytes), chosen->charset);
}

}  // namespace

// Only names and literals count: "LOCALHOST" in any case, any 127.x.y.z, ::ffff:127.x.y.z and ::1;
// any other host name is not resolved and counts as not loopback.
bool isLoopback(const QString& host) {
    if (host.compare(u"localhost", Qt::CaseInsensitive) == 0)
        return true;
    const QByteArray text = host.toLatin1();
    in_addr v4{};
    if (inet_pton(AF_INET, text.constData(), &v4) == 1)
        return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (inet_pton(AF_INET6, text.constData(), &v6) != 1)
        return false;
    if (IN6_IS_ADDR_V4MAPPED(&v6))
        return v6.s6_addr[12] == 127;
    return IN6_IS_ADDR_LOOPBACK(&v6);
}

QString settingsProblem(const ServiceSettings& settings) {
    // Checked in this order; the first problem found is the message, and an empty string lets the
    // service start.
    if (settings.port < 0 || settings.port > 65535)
        return QStringLiteral("端口 %1 不在 0 到 65535 之间。").arg(settings.port);
    // An empty token is accepted only on a loopback host, which other machines cannot reach.
    if (settings.token.isEmpty() && !isLoopback(settings.host))
        return QStringLiteral(
                   "在 %1 上监听会让其他机器也能访问本服务，必须设置令牌："
                   "请用 --token-file 文件 指定存有令牌的文件（窗口中先生成令牌）；"
                   "或只在 127.0.0.1 上监听。")
            .arg(settings.host);
    if (!settings.token.isEmpty() && settings.token.size() < kLeastTokenLength)
        return QStringLiteral("令牌太短：至少要 %1 个字符。").arg(kLeastTokenLength);
    if (settings.token.contains(u' ') || settings.token.contains(u'\t'))
        return QStringLiteral("令牌中不能有空格。");
    return {};
}

QString readTokenFile(const QString& path) {
    // A regular file only: a pipe or device in its place is not waited on.
    constexpr qint64 kLongestTokenFile = 4096;
    QByteArray bytes;
    try {
        // The 4096-byte cap bounds what a wrong path can make this read.
        bytes = readWholeFile(path, kLongestTokenFile, FileKinds::RegularOnly);
    } catch (const FileError& e) {
        throw ServiceStartError(
            QStringLiteral("无法读取令牌文件：") + e.message() +
            QStringLiteral("请检查它是否是一个存在、可读、不大于 4 KB 的文件。"));
    }
    // Trimmed, so the newline writeTokenFile appends, or one an editor adds, is no part of the
    // token.
    const QString token = QString::fromUtf8(bytes).trimmed();
    if (token.isEmpty())
        throw ServiceStartError(
            QStringLiteral("令牌文件 %1 是空的。请在其中写入一个至少 %2 个字符的令牌。")
                .arg(path)
                .arg(kLeastTokenLength));
    return token;
}

QString defaultTokenFile() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           u"/zorvaneseo/service-token";
}

void writeTokenFile(const QString& path, const QString& token) {
    const auto notKept = [&](const QString& why) {
        return ServiceStartError(
            QStringLiteral("无法保存令牌文件 %1：%2。请检查该文件夹是否可写。").arg(path, why));
    };
    // An empty token means none: the file is removed, and a file already absent is no error.
    if (token.isEmpty()) {
        if (QFileInfo::exists(path) && !QFile::remove(path))
            throw notKept(QStringLiteral("旧的令牌文件删不掉"));
        return;
    }
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        throw notKept(QStringLiteral("文件夹建不起来"));
    try {
        // Written whole or not at all, flushed to disk and readable by its owner alone, with a
        // trailing newline that readTokenFile trims.
        writeFileAtomically(path, QByteArray(token.toUtf8() + '\n'), Flush::ToDisk,
                            Readers::OwnerOnly);
    } catch (const FileError& e) {
        throw ServiceStartError(QStringLiteral("无法保存令牌：") + e.message() +
                                QStringLiteral("请检查该文件夹是否可写。"));
    }
}

QString newToken() {
    // 57 characters, the -1 leaving out the terminating NUL; 32 draws from the system generator
    // give a token twice the 16-character minimum.
    static const char kAlphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
    QString token;
    for (int i = 0; i < 32; ++i)
        token +=
            QLatin1Char(kAlphabet[QRandomGenerator::system()->bounded(int(sizeof kAlphabet - 1))]);
    return token;
}

bool sameSecret(std::string_view given, std::string_view expected) {
    // Starts at 1 when the lengths differ; the loop still walks every byte of expected, padding a
    // shorter given with zeros, so its time follows expected's length alone, not where the first
    // differing byte lies. "ab" against "abc" is false from the lengths alone.
    unsigned difference = given.size() != expected.size();
    for (std::size_t i = 0; i < expected.size(); ++i)
        difference |= unsigned(static_cast<unsigned char>(expected[i]) ^
                               static_cast<unsigned char>(i < given.size() ? given[i] : 0));
    return difference == 0;
}

bool parseListenAddress(const QString& text, QString& host, int& port) {
    // Split at the last colon, so an IPv6 host keeps its own colons: "[::1]:8080" gives host ::1
    // and port 8080.
    const qsizetype colon = text.lastIndexOf(u':');
    if (colon <= 0)
        return false;
    QString h = text.left(colon);
    if (h.startsWith(u'[') && h.endsWith(u']'))
        h = h.mid(1, h.size() - 2);
    bool ok = false;
    const int p = text.mid(colon + 1).toInt(&ok);
    if (!ok || p < 0 || p > 65535 || h.isEmpty() || h.contains(u':') != text.startsWith(u'['))
        return false;
    host = h;
    port = p;
    return true;
}

struct LocalService::Http {
    // The gate is made for `cores` rewrites with four per core allowed to wait; the token is kept
    // as bytes to compare with the header.
    Http(LocalService& owner, unsigned cores)
        : owner(owner),
          gate(cores, kWaitingPerCore * cores),
          token(owner.settings_.token.toStdString()) {}

    HandlerResponse beforeRouting(const httplib::Request& req, httplib::Response& res);
    void rewrite(const httplib::Request& req, httplib::Response& res,
                 const httplib::ContentReader& reader);
    void health(httplib::Response& res);
    void log(const httplib::Request& req, const httplib::Response& res);
    ArticleRequest readArticle(const httplib::Request& req, const httplib::ContentReader& reader,
                               std::optional<Charset>& form, bool& bodyRead);

    LocalService& owner;
    RewriteGate gate;
    std::string token;
    httplib::Server server;
    std::thread listener;
    // Set by the listener thread once listen_after_bind returns, so start stops waiting even if
    // listening never began.
    std::atomic<bool> listenerEnded{false};
};

HandlerResponse LocalService::Http::beforeRouting(const httplib::Request& req,
                                                  httplib::Response& res) {
    // Read by log on this same thread once the answer is written.
    requestStart = Clock::now();
    const bool open = req.method == "GET" && req.path == "/";
    // Only GET / is open; every other request, /health included, needs the token when one is set,
    // and is checked before its body is looked at.
    if (!token.empty() && !open) {
        const std::string given = req.get_header_value("Authorization");
        const bool bearer = given.rfind("Bearer ", 0) == 0;
        // Seven is the length of "Bearer "; what follows must equal the token byte for byte.
        if (!bearer || !sameSecret(std::string_view(given).substr(7), token)) {
            refuseUnread(res, 401,
                         QStringLiteral("令牌不对或没有令牌：请在请求头中写 "
                                        "Authorization: Bearer 令牌。"));
            res.set_header("WWW-Authenticate", "Bearer");
            return HandlerResponse::Handled;
        }
    }
    // Other methods go on to routing unchecked; only POST bodies are bounded here.
    if (req.method != "POST")
        return HandlerResponse::Unhandled;
    const qint64 limit = owner.settings_.maxBodyBytes;
    const auto length = contentLength(req);
    // In this order: chunked or unannounced length 411, unparsable 400, over the limit 413,
    // compressed 415, each through refuseUnread as nothing of the body is read yet. With a 10 MB
    // limit, a Content-Length of 12582912 gives a 413 naming 12 MB and 10 MB.
    if (req.has_header("Transfer-Encoding") || !length) {
        refuseUnread(res, 411, QStringLiteral("请求须带 Content-Length（不接受分块传输）。"));
    } else if (*length == std::uint64_t(-1)) {
        refuseUnread(res, 400, QStringLiteral("Content-Length 不是一个数。"));
    } else if (*length > std::uint64_t(limit)) {
        refuseUnread(res, 413,
                     QStringLiteral("请求体有 %1 MB，超过了上限 %2 MB。请分开发送，"
                                    "或用 --max-input-mb 提高上限。")
                         .arg(megabytes(qint64(*length)), megabytes(limit)));
    } else if (req.has_header("Content-Encoding") &&
               req.get_header_value("Content-Encoding") != "identity") {
        refuseUnread(res, 415, QStringLiteral("不接受压缩的请求体（Content-Encoding）。"));
    } else {
        return HandlerResponse::Unhandled;
    }
    return HandlerResponse::Handled;
}

// The body as sent, or a form's field. Its size is bounded already: the
// length was checked before routing, and the library reads no further.
// `bodyRead` tells, when this throws, whether the body was read to its end.
ArticleRequest LocalService::Http::readArticle(const httplib::Request& req,
                                               const httplib::ContentReader& reader,
                                               std::optional<Charset>& form, bool& bodyRead) {
    // The charset comes from the Content-Type; a form sets `form`, so the answer goes back as
    // plain text in that charset.
    const std::string type = req.get_header_value("Content-Type");
    const Charset charset = charsetOf(type);
    std::string body;
    if (isMultipartForm(type)) {
        form = charset;
        // Streams the parts through the reader; multipartArticle may change `form` to the chosen
        // field's own charset.
        QString field = multipartArticle(reader, *form);
        bodyRead = true;
        return formArticle(std::move(field));
    }
    // The length announced is a client's word: room for it is taken only up
    // to a bound, and grows with what really arrives.
    constexpr std::uint64_t kReservedAtMost = 1024 * 1024;
    // An announced 50 MB reserves 1 MB; a missing length reserves nothing.
    body.reserve(std::size_t(std::min(contentLength(req).value_or(0), kReservedAtMost)));
    // A false here means the body did not arrive whole; bodyRead stays false, so the refusal
    // closes the connection.
    if (!reader([&](const char* data, std::size_t size) {
            body.append(data, size);
            return true;
        }))
        throw RequestError(400, QStringLiteral("没有读到完整的请求体。"));
    // Set before the type is judged, so an unknown type's 415 keeps the connection open.
    bodyRead = true;
    if (isUrlEncodedForm(type)) {
        form = charset;
        return formArticle(articleFromForm(QByteArray::fromStdString(body), charset));
    }
    // Only the media type is quoted back: "application/xml; charset=x" gives "application/xml".
    if (!isJsonOrUntyped(type))
        throw RequestError(415, QStringLiteral("不认识的请求体类型 %1：请发送 application/json，"
                                               "或表单（application/x-www-form-urlencoded、"
                                               "multipart/form-data）。")
                                    .arg(QString::fromStdString(type.substr(0, type.find(';')))));
    return articleFromJson(QByteArray::fromStdString(body));
}

void LocalService::Http::rewrite(const httplib::Request& req, httplib::Response& res,
                                 const httplib::ContentReader& reader) {
    // A refusal before the body was read to its end closes the connection:
    // the rest of the body would be taken for the next request.
    bool bodyRead = false;
    // setError keeps the connection and refuseUnread ends it; the choice follows whether the body
    // had been read whole when the error came.
    const auto refuse = [&](int status, const QString& message) {
        bodyRead ? setError(res, status, message) : refuseUnread(res, status, message);
    };
    try {
        std::optional<Charset> form;
        const ArticleRequest article = readArticle(req, reader, form, bodyRead);
        // Entered only after the body is read, so a slow upload never holds a rewrite's place; a
        // refused pass answers 503 with Retry-After: 1.
        const RewriteGate::Pass pass = gate.enter();
        if (!pass) {
            setError(res, 503, QStringLiteral("服务正忙，请稍后再试。"));
            res.set_header("Retry-After", "1");
            return;
        }
        RewriteAnswer answer = owner.rewriter_->rewrite(article);
        if (form) {
            // A form's answer is the bare text, encoded back in the request's charset, which the
            // encoding also names in the Content-Type.
            const EncodedAnswer encoded = encodeAnswer(answer.text, *form);
            const std::string type = "text/plain; charset=" + encoded.charset.toStdString();
            res.set_content(encoded.bytes.toStdString(), type.c_str());
        } else {
            // A JSON request gets the prepared record as UTF-8 JSON.
            res.set_content(answer.record.toStdString(), "application/json; charset=utf-8");
        }
    } catch (const RequestError& e) {
        // RequestError carries its own status, such as readArticle's 400 or 415, and is caught
        // before the general cases below.
        refuse(e.status(), e.message());
    } catch (const std::bad_alloc&) {
        // Out of memory is a 503 with no rewrite done; any other exception a 500 naming its
        // reason.
        refuse(503, QStringLiteral("内存不足，没有改写这篇文章。请稍后再试，或分开发送。"));
    } catch (const std::exception& e) {
        refuse(500, QStringLiteral("改写失败：") + rewrite::articleFailureReason(e));
    }
}

void LocalService::Http::health(httplib::Response& res) {
    // The status follows readiness: 200 when the library is ready, else 503 with its problem as
    // state; requests counts every request logged so far.
    const LibraryHealth h = owner.rewriter_->health();
    QJsonObject answer{{QStringLiteral("ok"), h.ready},
                       {QStringLiteral("pairs"), qint64(h.pairs)},
                       {QStringLiteral("requests"), qint64(owner.served_.load())}};
    if (h.ready)
        answer.insert(QStringLiteral("state"),
                      h.fromCompiledFile ? QStringLiteral("词库已就绪（映射编译好的词库文件）")
                                         : QStringLiteral("词库已就绪（本次读入并编译）"));
    else
        answer.insert(QStringLiteral("state"), h.problem);
    res.status = h.ready ? 200 : 503;
    setJson(res, answer);
}

void LocalService::Http::log(const httplib::Request& req, const httplib::Response& res) {
    // Counted before the log check, so /health's requests figure holds whether or not a log is
    // set.
    owner.served_.fetch_add(1);
    if (!owner.log_)
        return;
    QString took = QStringLiteral("-");
    if (requestStart) {
        const auto micros =
            std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - *requestStart);
        took = QString::number(double(micros.count()) / 1000, 'f', 2) + QStringLiteral(" ms");
    }
    // Cleared so a later request on this thread that never passed beforeRouting logs "-" rather
    // than a stale duration.
    requestStart.reset();
    // The sent size is res.body's, or the announced length for an answer from a content provider,
    // such as refuseUnread's, whose body stays empty.
    owner.log_(
        QStringLiteral("%1 %2 %3 %4 B → %5 %6 B %7")
            .arg(timeNow(), QString::fromStdString(req.method), loggedPath(req.path),
                 // As understood, never as sent: the log shows no client's bytes.
                 contentLength(req) ? QString::number(*contentLength(req)) : QStringLiteral("-"))
            .arg(res.status)
            .arg(res.body.empty() ? res.content_length_ : res.body.size())
            .arg(took));
}

LocalService::LocalService(std::shared_ptr<RewriteService> rewriter, ServiceSettings settings,
                           RequestLog log)
    : rewriter_(std::move(rewriter)), settings_(std::move(settings)), log_(std::move(log)) {}

LocalService::~LocalService() {
    // Stops and joins the listener, whose handlers reach this object through Http.
    stop();
}

bool LocalService::running() const {
    return http_ && http_->server.is_running();
}

void LocalService::start() {
    // A second start while running does nothing.
    if (http_)
        return;
    if (const QString problem = settingsProblem(settings_); !problem.isEmpty())
        throw ServiceStartError(problem);
    // Zero cores means every processor this process may use.
    const unsigned cores = settings_.cores ? settings_.cores : allowedProcessors();
    auto http = std::make_unique<Http>(*this, cores);
    httplib::Server& server = http->server;
    // More threads than rewrites admitted, so that the gate fills, and
    // answers 503, before connections wait unanswered; a few spare for
    // /health and refusals.
    const unsigned threads = std::max(16u, (1 + kWaitingPerCore) * cores + 4);
    // With 4 cores: 24 connection threads and room for 96 waiting connections; one or two cores
    // still get 16 threads.
    server.new_task_queue = [threads] { return new ConnectionQueue(threads, 4 * threads); };
    server.set_socket_options(socketOptions);
    // An answer goes out in two writes (headers, body): without this the
    // second waits for the client's delayed acknowledgement, some 40 ms.
    server.set_tcp_nodelay(true);
    // The library's own cap at the same limit, beneath beforeRouting's check of the announced
    // length.
    server.set_payload_max_length(std::size_t(settings_.maxBodyBytes));
    server.set_read_timeout(kReadTimeoutSeconds);
    server.set_write_timeout(kWriteTimeoutSeconds);
    server.set_keep_alive_timeout(kKeepAliveSeconds);
    server.set_keep_alive_max_count(kKeepAliveRequests);
    // Handlers capture the raw pointer: Http stays in place when http_ takes ownership below, and
    // stop joins the listener before freeing it.
    Http* h = http.get();
    server.set_pre_routing_handler([h](const httplib::Request& req, httplib::Response& res) {
        return h->beforeRouting(req, res);
    });
    server.Post("/rewrite",
                [h](const httplib::Request& req, httplib::Response& res,
                    const httplib::ContentReader& reader) { h->rewrite(req, res, reader); });
    server.Get("/health", [h](const httplib::Request&, httplib::Response& res) { h->health(res); });
    server.Get("/", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(kDescriptionPage, "text/html; charset=utf-8");
    });
    server.set_error_handler([](const httplib::Request&, httplib::Response& res) {
        // Leaves alone an answer already made, such as a refusal whose body comes from a content
        // provider; otherwise fills in a JSON error for the status.
        if (!res.body.empty() || res.content_length_ > 0)
            return;
        const QString message =
            res.status == 404
                ? QStringLiteral("没有这个地址：可用 POST /rewrite、GET /health 和 GET /。")
            : res.status == 405 ? QStringLiteral("这个地址不接受这种请求方法。")
                                : QStringLiteral("请求无法处理（HTTP %1）。").arg(res.status);
        setJson(res, {{QStringLiteral("error"), message}});
    });
    server.set_logger(
        [h](const httplib::Request& req, const httplib::Response& res) { h->log(req, res); });

    const std::string host = settings_.host.toStdString();
    // Port 0 asks for any free port, and port_ then holds the one bound; a failed bind to a fixed
    // port gives -1.
    const int port = settings_.port == 0
                         ? server.bind_to_any_port(host)
                         : (server.bind_to_port(host, settings_.port) ? settings_.port : -1);
    if (port <= 0)
        throw ServiceStartError(
            QStringLiteral("无法在 %1:%2 上监听：端口已被占用，或这个地址不属于本机。"
                           "请换一个端口或地址。")
                .arg(settings_.host)
                .arg(settings_.port));
    port_ = port;
    // listenerEnded is set however listen_after_bind returns, so the wait below always ends.
    http->listener = std::thread([h] {
        h->server.listen_after_bind();
        h->listenerEnded = true;
    });
    // stop() only ends a server that is listening already.
    while (!server.is_running() && !h->listenerEnded)
        std::this_thread::yield();
    http_ = std::move(http);
}

void LocalService::stop() {
    if (!http_)
        return;
    // Ends the listen loop, then waits for the listener thread before freeing what its handlers
    // use.
    http_->server.stop();
    http_->listener.join();
    http_.reset();
}

}  // namespace zv::service
