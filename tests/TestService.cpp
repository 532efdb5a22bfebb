// The local rewrite service over real HTTP on 127.0.0.1, a free port each:
// its answers against the command line's, its safety rules, and its reading
// of a library that changes while it runs.
#include "TestSupport.h"
#include "service/LocalService.h"
#include "service/RequestBody.h"
#include "service/ServiceGate.h"
#include "util/ProgramFolder.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace zv {

namespace {

// The article both posted to the service and piped to the command line; it mixes plain lines, an
// HTML paragraph and full-width punctuation. The spans test expects its first rewritten word to be
// "面对".
const QString kArticle =
    u"面对挫折时，用勇气去战胜挫折，这是失败的终点，也是辉煌的起点。\n"
    u"<p>无论是个人还是整个民族，告诉他们：雨后的彩虹，必然预示着灿烂的明天。</p>\n"
    u"朋友，用微笑去面对挫折吧！\n"_s;

// Keywords stored, so that inserting them can be asked for.
const QStringList kKeywordRows{
    u"UPDATE \"key\" SET \"关键词\" = '伪原创', \"链接\" = 'http://example.com/' WHERE id = 1"_s,
    u"UPDATE \"key\" SET ppv = 2 WHERE id = 1"_s};

// What one command-line run gives back: the rewritten bytes from standard output, and the first
// record of the JSON report it wrote.
struct CliRun {
    QByteArray out;
    QJsonObject report;
};

// The command line's rewrite of one article with its report.
CliRun rewriteWithCli(const QString& database, const QStringList& options,
                      const QByteArray& input) {
    // The temporary folder only holds the report file. The return expression reads that file
    // before the folder is removed at the end of the function.
    QTemporaryDir dir;
    const QString report = dir.filePath(u"report.json"_s);
    QProcess process;
    // The fixed arguments name the database and the report path; the caller's options are appended
    // after them, so each test row only lists its own flags.
    process.start(QStringLiteral(ZV_CLI),
                  QStringList{u"rewrite"_s, u"--db"_s, database, u"--report"_s, report} << options);
    // The whole article is written, then the write channel is closed so the process sees the end
    // of its input instead of waiting for more.
    process.write(input);
    process.closeWriteChannel();
    // Waits up to 60 seconds. A timeout or a nonzero exit code aborts the whole test run and
    // prints the tool's standard error.
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        qFatal("zorvaneseo-cli failed: %s", process.readAllStandardError().constData());
    // The report file holds a JSON array; only its first element, the one article sent, is
    // compared.
    return {process.readAllStandardOutput(),
            QJsonDocument::fromJson(test::readFile(report)).array().first().toObject()};
}

// A request by hand over a socket of its own, for what a client library
// would not send: a body cut short, a length it never sends.
class RawClient {
public:
    // Opens an IPv4 TCP socket, closed on exec, and connects it to the loopback address at the
    // service's port. Failing to connect aborts the run, since every later step would be
    // meaningless.
    explicit RawClient(int port) : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        // Port and address go into network byte order, as sockaddr_in requires.
        address.sin_port = htons(quint16(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            qFatal("cannot connect to the service");
        // A 10-second receive timeout bounds readHead: if the service never answers, recv fails
        // and the loop ends instead of hanging the test.
        timeval limit{10, 0};
        setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    }
    // Each client owns its socket and closes it when it goes out of scope.
    ~RawClient() { ::close(fd_); }
    // MSG_NOSIGNAL turns a write to a closed peer into an error rather than a SIGPIPE that would
    // kill the test process. A short send fails the test.
    void send(const QByteArray& bytes) {
        QVERIFY(::send(fd_, bytes.constData(), bytes.size(), MSG_NOSIGNAL) == bytes.size());
    }
    // The answer's status line and headers, once they are all there.
    QByteArray readHead() {
        // Reads until the blank line ending the head has arrived, the peer closes (recv returns
        // 0), or recv fails or times out (-1). Bytes of the body past the head may be included. If
        // nothing came, the result is empty, and the caller's startsWith check fails with the
        // empty answer shown.
        QByteArray all;
        char buffer[4096];
        for (ssize_t n;
             !all.contains("\r\n\r\n") && (n = ::recv(fd_, buffer, sizeof buffer, 0)) > 0;)
            all.append(buffer, n);
        return all;
    }

private:
    int fd_;
};

// Compact JSON of the given object, as the body of a JSON request.
QByteArray jsonBody(QJsonObject fields) {
    return QJsonDocument(fields).toJson(QJsonDocument::Compact);
}

}  // namespace

// Each test slot gets a fresh program folder with the supplied database and a running service,
// created by init and torn down by cleanup. Slots that need other defaults, a body limit or a
// token call startService again, which replaces the running service.
class TestService : public QObject {
    Q_OBJECT

private slots:
    // The order matters: the folder must exist before the database is installed, and the keyword
    // rows are written before the service starts, so that requests asking for keywords find some
    // stored. startService({}) listens on a free port with the stored settings.
    void init() {
        folder_ = std::make_unique<test::ProgramFolderFixture>();
        folder_->installSuppliedDatabase();
        test::executeSql(folder_->databasePath(), kKeywordRows);
        startService({});
    }
    // The service is dropped before the folder that holds its database is removed.
    void cleanup() {
        service_.reset();
        folder_.reset();
    }

    // Each row pairs request fields with the command-line flags meant to have the same effect. The
    // empty row checks that both fall back to the stored settings.
    void jsonAnswer_isTheCommandLinesRewrite_data() {
        QTest::addColumn<QJsonObject>("fields");
        QTest::addColumn<QStringList>("options");
        QTest::newRow("stored settings") << QJsonObject{} << QStringList{};
        QTest::newRow("tags stripped")
            << QJsonObject{{"stripHtml", true}} << QStringList{u"--strip-html"_s};
        QTest::newRow("per clause")
            << QJsonObject{{"perClause", true}} << QStringList{u"--per-clause"_s};
        QTest::newRow("keywords, html view")
            << QJsonObject{{"keywords", true}, {"view", "html"}}
            << QStringList{u"--keywords"_s, u"--view"_s, u"html"_s};
        QTest::newRow("by words") << QJsonObject{{"wordAware", true}}
                                  << QStringList{u"--word-aware"_s};
        QTest::newRow("everything") << QJsonObject{{"stripHtml", true},
                                                   {"perClause", true},
                                                   {"keywords", true},
                                                   {"wordAware", true}}
                                    << QStringList{u"--strip-html"_s, u"--per-clause"_s,
                                                   u"--keywords"_s, u"--word-aware"_s};
    }
    // Both sides get seed 7, so their random choices match. The service's text must equal the
    // command line's output byte for byte, the id must be echoed back, and spans must be absent
    // when they were not asked for.
    void jsonAnswer_isTheCommandLinesRewrite() {
        QFETCH(QJsonObject, fields);
        QFETCH(QStringList, options);
        fields.insert("text", kArticle);
        fields.insert("seed", 7);
        fields.insert("id", "a-1");
        const auto answer = post(jsonBody(fields), "application/json");
        QCOMPARE(answer->status, 200);
        const QJsonObject record =
            QJsonDocument::fromJson(QByteArray::fromStdString(answer->body)).object();
        // The fetched options list is extended with the seed, so the command line gets the same
        // seed as the JSON field.
        const CliRun cli = rewriteWithCli(folder_->databasePath(), options << u"--seed"_s << u"7"_s,
                                          kArticle.toUtf8());
        QCOMPARE(record.value("text").toString().toUtf8(), cli.out);
        QCOMPARE(record.value("id").toString(), u"a-1"_s);
        // The figures are compared as JSON values, so the type must match as well as the number.
        for (const char* figure : {"replacements", "entries", "keywords", "changeRate"})
            QCOMPARE(record.value(QLatin1StringView(figure)),
                     cli.report.value(QLatin1StringView(figure)));
        QVERIFY(!record.contains("spans"));
    }

    // With "spans" set, one span is listed per replacement, and the first one names the first word
    // rewritten in the article.
    void jsonAnswer_withSpans_listsThem() {
        const auto answer =
            post(jsonBody({{"text", kArticle}, {"spans", true}, {"seed", 1}}), "application/json");
        QCOMPARE(answer->status, 200);
        const QJsonObject record =
            QJsonDocument::fromJson(QByteArray::fromStdString(answer->body)).object();
        const QJsonArray spans = record.value("spans").toArray();
        QCOMPARE(spans.size(), record.value("replacements").toInt());
        QCOMPARE(spans.first().toObject().value("word").toString(), u"面对"_s);
    }

    // The service's defaults stand in for the stored settings. A request without fields must match
    // the command line run with per-clause, HTML view and seed 3. A request that sets view to
    // "text" overrides only that default, so it must match the same run without the view flag.
    void serviceOptions_standInForStoredOnes_andRequestsForBoth() {
        service::RewriteDefaults defaults;
        defaults.perClause = true;
        defaults.htmlView = true;
        defaults.seed = 3;
        startService(defaults);
        const CliRun cli = rewriteWithCli(
            folder_->databasePath(),
            {u"--per-clause"_s, u"--view"_s, u"html"_s, u"--seed"_s, u"3"_s}, kArticle.toUtf8());
        auto answer = post(jsonBody({{"text", kArticle}}), "application/json");
        QCOMPARE(QJsonDocument::fromJson(QByteArray::fromStdString(answer->body))
                     .object()
                     .value("text")
                     .toString()
                     .toUtf8(),
                 cli.out);
        const CliRun textView = rewriteWithCli(
            folder_->databasePath(), {u"--per-clause"_s, u"--seed"_s, u"3"_s}, kArticle.toUtf8());
        answer = post(jsonBody({{"text", kArticle}, {"view", "text"}}), "application/json");
        QCOMPARE(QJsonDocument::fromJson(QByteArray::fromStdString(answer->body))
                     .object()
                     .value("text")
                     .toString()
                     .toUtf8(),
                 textView.out);
    }

    // Rows cover urlencoded and multipart bodies in UTF-8, GBK and GB18030, with the article under
    // the field "text" or "content" beside other fields that are ignored. The last column is the
    // charset the answer must name.
    void formAnswer_isTheCommandLinesRewrite_inTheRequestsCharset_data() {
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("answerCharset");
        const QByteArray utf8 = kArticle.toUtf8();
        const QByteArray gbk = test::gbk(kArticle);
        QTest::newRow("urlencoded UTF-8, field text")
            << "application/x-www-form-urlencoded"_ba
            << "a=1&text=" + utf8.toPercentEncoding() << "UTF-8"_ba;
        // The GBK bytes are percent-encoded, and a further field follows the article's field.
        QTest::newRow("urlencoded GBK, field content")
            << "application/x-www-form-urlencoded; charset=GBK"_ba
            << "content=" + gbk.toPercentEncoding() + "&x=%20"
            << "GBK"_ba;
        // The charset parameter is quoted and in lower case, and the answer names it in upper
        // case.
        QTest::newRow("urlencoded GB18030")
            << "application/x-www-form-urlencoded;charset=\"gb18030\""_ba
            << "text=" + gbk.toPercentEncoding() << "GB18030"_ba;
        // A title field comes before the article's field, and the article's GBK bytes are sent raw
        // inside the part.
        const QByteArray multipart =
            "--XyZ\r\nContent-Disposition: form-data; name=\"title\"\r\n\r\n标题\r\n"
            "--XyZ\r\nContent-Disposition: form-data; name=\"content\"\r\n\r\n" +
            gbk + "\r\n--XyZ--\r\n";
        // The boundary comes last, as browsers and curl put it: the HTTP
        // library takes the rest of the header for it.
        QTest::newRow("multipart GBK")
            << "multipart/form-data; charset=gbk; boundary=XyZ"_ba << multipart << "GBK"_ba;
        // Here the request itself names no charset: the part's own Content-Type decides how it is
        // decoded and which charset the answer uses.
        const QByteArray partCharset =
            "--XyZ\r\nContent-Disposition: form-data; name=\"text\"\r\n"
            "Content-Type: text/plain; charset=GB18030\r\n\r\n" +
            gbk + "\r\n--XyZ--\r\n";
        QTest::newRow("multipart, the part's own charset")
            << "multipart/form-data; boundary=XyZ"_ba << partCharset << "GB18030"_ba;
        // The part has a type but no charset, so the request's charset is the one used.
        const QByteArray partTypeOnly =
            "--XyZ\r\nContent-Disposition: form-data; name=\"text\"\r\n"
            "Content-Type: text/plain\r\n\r\n" +
            gbk + "\r\n--XyZ--\r\n";
        QTest::newRow("multipart, a part's type without charset: the request's")
            << "multipart/form-data; charset=gbk; boundary=XyZ"_ba << partTypeOnly << "GBK"_ba;
    }
    // Media types are read without regard to case, as HTTP has them.
    void theBodysType_isReadInAnyCase() {
        // Restarts the service with the default settings, replacing the one init started.
        startService({});
        const QByteArray body = jsonBody({{"text", kArticle}});
        QCOMPARE(post(body, "Application/JSON; charset=UTF-8")->status, 200);
        QCOMPARE(post(body, "text/json")->status, 200);
        QCOMPARE(post(body, "text/xml")->status, 415);
    }

    // With seed 5 on both sides, the answer's Content-Type must name the expected charset. The
    // body must be the command line's UTF-8 output, or that output turned into GBK bytes by
    // test::gbk for both the GBK and GB18030 rows.
    void formAnswer_isTheCommandLinesRewrite_inTheRequestsCharset() {
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, answerCharset);
        service::RewriteDefaults defaults;
        defaults.seed = 5;
        startService(defaults);
        const auto answer = post(body, contentType.constData());
        QCOMPARE(answer->status, 200);
        QCOMPARE(QByteArray::fromStdString(answer->get_header_value("Content-Type")),
                 "text/plain; charset=" + answerCharset);
        const CliRun cli =
            rewriteWithCli(folder_->databasePath(), {u"--seed"_s, u"5"_s}, kArticle.toUtf8());
        const QByteArray expected =
            answerCharset == "UTF-8" ? cli.out : test::gbk(QString::fromUtf8(cli.out));
        QCOMPARE(QByteArray::fromStdString(answer->body), expected);
    }

    // A client that named GBK reads its answer back as the text answered:
    // the euro sign comes and goes as code page 936 and browsers write it,
    // and a character GBK would write with another's bytes goes as GB18030.
    void gbkClient_readsItsAnswerBackAsTheTextAnswered_data() {
        // The columns are the field's bytes as sent, the text they must decode to, the charset the
        // answer names, and the answer's bytes.
        QTest::addColumn<QByteArray>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("answerCharset");
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("euro sign as code page 936 writes it")
            << "\xD6\xD0\x80"_ba << u"中€"_s << "GBK"_ba
            << "\xD6\xD0\x80"_ba;
        // The same text can arrive in more than one form, so the answer bytes need not equal the
        // bytes sent.
        QTest::newRow("euro sign as GB18030 writes it") << "\xA2\xE3"_ba << u"€"_s << "GBK"_ba
                                                        << "\x80"_ba;
        QTest::newRow("0x80 inside a character, then a euro sign")
            << "\x81\x80\x80"_ba << u"亐€"_s << "GBK"_ba
            << "\x81\x80\x80"_ba;
        // Here the answer names GB18030 instead of GBK; the round trip at the end of the test
        // still has to give the text back.
        QTest::newRow("a private-use character GBK writes as another")
            << "\x81\x35\xF4\x37"_ba << u"\uE7C7"_s << "GB18030"_ba
            << "\x81\x35\xF4\x37"_ba;
    }
    // Three steps must agree: the field decodes to the text under GBK, the text is encoded as an
    // answer with the expected charset and bytes, and those bytes, decoded with the charset the
    // answer names, give the same text back.
    void gbkClient_readsItsAnswerBackAsTheTextAnswered() {
        QFETCH(QByteArray, field);
        QFETCH(QString, text);
        QFETCH(QByteArray, answerCharset);
        QFETCH(QByteArray, answer);
        const service::Charset gbk = service::charsetOf("text/plain; charset=GBK");
        QCOMPARE(service::fieldText(field, gbk), text);
        const service::EncodedAnswer encoded = service::encodeAnswer(text, gbk);
        QCOMPARE(encoded.charset, answerCharset);
        QCOMPARE(encoded.bytes, answer);
        QCOMPARE(service::fieldText(encoded.bytes, service::charsetOf("text/plain; charset=" +
                                                                      answerCharset.toStdString())),
                 text);
    }

    // Each row is refused with its status: 400 for content that cannot be read or fields that
    // break the rules, 415 for a media type or charset the service does not take, and 422 when
    // keywords are asked for but none are stored.
    void malformedRequests_areRefusedAndTheServiceGoesOn_data() {
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::newRow("not JSON") << "application/json"_ba
                                  << "{\"text\": "_ba << 400;
        QTest::newRow("an array") << "application/json"_ba
                                  << "[\"text\"]"_ba << 400;
        QTest::newRow("no text") << "application/json"_ba
                                 << "{\"seed\": 1}"_ba << 400;
        QTest::newRow("text a number") << "application/json"_ba
                                       << "{\"text\": 5}"_ba << 400;
        QTest::newRow("switch a string") << "application/json"_ba
                                         << "{\"text\": \"a\", \"stripHtml\": \"yes\"}"_ba << 400;
        QTest::newRow("view unknown") << "application/json"_ba
                                      << "{\"text\": \"a\", \"view\": \"pdf\"}"_ba << 400;
        QTest::newRow("seed negative") << "application/json"_ba
                                       << "{\"text\": \"a\", \"seed\": -1}"_ba << 400;
        QTest::newRow("seed a fraction") << "application/json"_ba
                                         << "{\"text\": \"a\", \"seed\": 1.5}"_ba << 400;
        QTest::newRow("unknown field") << "application/json"_ba
                                       << "{\"text\": \"a\", \"txet\": 1}"_ba << 400;
        // A JSON escape for a high surrogate with no low one after it.
        QTest::newRow("half a surrogate pair") << "application/json"_ba
                                               << "{\"text\": \"a\\ud800b\"}"_ba << 400;
        QTest::newRow("a NUL character") << "application/json"_ba
                                         << "{\"text\": \"a\\u0000b\"}"_ba << 400;
        // Raw bytes that are not valid UTF-8 inside the JSON string.
        QTest::newRow("invalid UTF-8") << "application/json"_ba
                                       << "{\"text\": \"\xff\xfe\"}"_ba << 400;
        // 100000 opening brackets, to check that very deep nesting is refused with 400.
        QTest::newRow("deep nesting") << "application/json"_ba << QByteArray(100000, '[') << 400;
        QTest::newRow("unknown charset") << "application/x-www-form-urlencoded; charset=koi8-r"_ba
                                         << "text=a"_ba << 415;
        QTest::newRow("form without text") << "application/x-www-form-urlencoded"_ba
                                           << "title=a"_ba << 400;
        // The two pieces join into a body whose last percent escape is cut short.
        QTest::newRow("broken escape") << "application/x-www-form-urlencoded"_ba
                                       << "text=%E4%B8"_ba + "%4"_ba << 400;
        QTest::newRow("not GBK") << "application/x-www-form-urlencoded; charset=gbk"_ba
                                 << "text=%81%20"_ba << 400;
        // A multipart type with no boundary parameter, so the body cannot be split.
        QTest::newRow("multipart without boundary") << "multipart/form-data"_ba
                                                    << "text=a"_ba << 400;
        // The body ends without the closing boundary line.
        QTest::newRow("multipart cut short")
            << "multipart/form-data; boundary=b"_ba
            << "--b\r\nContent-Disposition: form-data; name=\"text\"\r\n\r\nabc"_ba << 400;
        QTest::newRow("another type") << "text/xml"_ba
                                      << "<text/>"_ba << 415;
        QTest::newRow("keywords asked, none stored")
            << "application/json"_ba
            << "{\"text\": \"a\", \"keywords\": true}"_ba << 422;
    }
    // For the 422 row the keyword column is emptied first, so no keyword is stored. Every refusal
    // must carry a non-empty "error" field. A valid request then still gets 200; it asks for no
    // keywords, so it succeeds whether or not they were cleared.
    void malformedRequests_areRefusedAndTheServiceGoesOn() {
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        if (status == 422)
            test::executeSql(folder_->databasePath(), {u"UPDATE \"key\" SET \"关键词\" = ''"_s});
        const auto answer = post(body, contentType.constData());
        QVERIFY(answer);
        QCOMPARE(answer->status, status);
        const QJsonObject error =
            QJsonDocument::fromJson(QByteArray::fromStdString(answer->body)).object();
        QVERIFY2(!error.value("error").toString().isEmpty(), answer->body.c_str());
        QCOMPARE(
            post(jsonBody({{"text", "朋友"}, {"keywords", false}}), "application/json")->status,
            200);
    }

    // Requests a client library would not send. Chunked bodies and bodies without a length get
    // 411, a malformed length or a request that is not HTTP gets 400, a compressed body 415, and
    // an unknown path 404. The spaces around each status keep it from matching a longer number or
    // part of the reason phrase.
    void requestsByHand_areRefused_data() {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QByteArray>("status");
        QTest::newRow("chunked")
            << "POST /rewrite HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n"_ba
            << " 411 "_ba;
        QTest::newRow("no length")
            << "POST /rewrite HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n{}"_ba
            << " 411 "_ba;
        QTest::newRow("length not a number")
            << "POST /rewrite HTTP/1.1\r\nHost: x\r\nContent-Length: 1x\r\n\r\n"_ba
            << " 400 "_ba;
        QTest::newRow("compressed")
            << "POST /rewrite HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\nContent-Encoding: gzip\r\n\r\n{}"_ba
            << " 415 "_ba;
        QTest::newRow("no such path")
            << "GET /nothing HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"_ba
            << " 404 "_ba;
        QTest::newRow("not HTTP") << "HELLO\r\n\r\n"_ba
                                  << " 400 "_ba;
    }
    // The raw answer must begin with the protocol and the expected status code.
    void requestsByHand_areRefused() {
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, status);
        RawClient client(service_->port());
        client.send(request);
        const QByteArray answer = client.readHead();
        QVERIFY2(answer.startsWith(QByteArray("HTTP/1.1" + status)), answer.constData());
    }

    // With a 1024-byte limit, a head announcing 1 MiB is answered 413 with Connection: close
    // before any body is sent. Through the library, 2000 'a' plus the 11 bytes of JSON framing is
    // 2011 bytes, over the limit, while 900 + 11 = 911 is under it and gets 200.
    void bodyOverTheLimit_isRefusedBeforeItIsSent() {
        startService({}, 1024);
        RawClient client(service_->port());
        // Only the headers: the answer comes without the megabyte announced.
        client.send(
            "POST /rewrite HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
            "Content-Length: 1048576\r\n\r\n");
        const QByteArray answer = client.readHead();
        QVERIFY2(answer.startsWith("HTTP/1.1 413 "), answer.constData());
        QVERIFY(answer.contains("Connection: close"));
        QCOMPARE(post(jsonBody({{"text", QString(2000, u'a')}}), "application/json")->status, 413);
        QCOMPARE(post(jsonBody({{"text", QString(900, u'a')}}), "application/json")->status, 200);
    }

    // Refused before its body was read, a request closes its connection:
    // what is left of the body would be read as the next request.
    void refusalBeforeTheBody_closesTheConnection() {
        // The unknown charset is refused with 415 before the 8 body bytes are read. Connection:
        // close keeps "text=abc" from being read as the next request.
        startService({});
        RawClient client(service_->port());
        client.send(
            "POST /rewrite HTTP/1.1\r\nHost: x\r\n"
            "Content-Type: application/x-www-form-urlencoded; charset=klingon\r\n"
            "Content-Length: 8\r\n\r\ntext=abc");
        const QByteArray answer = client.readHead();
        QVERIFY2(answer.startsWith("HTTP/1.1 415 "), answer.constData());
        QVERIFY(answer.contains("Connection: close"));
    }

    // Whatever lies at the path, the start answers at once: a pipe is never
    // waited on for a writer, a long file never read whole.
    void tokenFile_otherThanASmallRegularFile_isRefused() {
        // A named pipe, an 8192-byte regular file and a path that does not exist. Each must make
        // readTokenFile throw ServiceStartError; if the pipe were opened waiting for a writer, the
        // test would hang instead of failing.
        QTemporaryDir folder;
        const QString pipe = folder.filePath(u"pipe"_s);
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        const QString big = folder.filePath(u"big"_s);
        QFile file(big);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(8192, 'a'));
        file.close();
        for (const QString& path : {pipe, big, folder.filePath(u"gone"_s)})
            QVERIFY_THROWS_EXCEPTION(service::ServiceStartError, service::readTokenFile(path));
    }

    void token_isNeededBeyondLoopback_andCheckedOnEveryRequest() {
        service::ServiceSettings open;
        open.host = u"0.0.0.0"_s;
        QVERIFY(!service::settingsProblem(open).isEmpty());
        open.token = u"short"_s;
        QVERIFY(!service::settingsProblem(open).isEmpty());
        open.token = service::newToken();
        QVERIFY(service::settingsProblem(open).isEmpty());

        const QString token = service::newToken();
        // 16 << 20 is 16 MiB, the same body limit startService uses by default.
        startService({}, 16 << 20, token);
        const QByteArray body = jsonBody({{"text", "朋友"}});
        QCOMPARE(post(body, "application/json")->status, 401);
        // The token has its last character replaced by "x": the same length, but a different
        // value.
        QCOMPARE(post(body, "application/json",
                      {{"Authorization", "Bearer " + token.chopped(1).toStdString() + "x"}})
                     ->status,
                 401);
        QCOMPARE(post(body, "application/json", {{"Authorization", token.toStdString()}})->status,
                 401);
        QCOMPARE(
            post(body, "application/json", {{"Authorization", "Bearer " + token.toStdString()}})
                ->status,
            200);
        httplib::Client client("127.0.0.1", service_->port());
        QCOMPARE(client.Get("/health")->status, 401);
        QCOMPARE(client.Get("/")->status, 200);
    }

    // Only an equal string matches: a different last byte, a prefix, a longer string and an empty
    // one are all refused.
    void sameSecret_comparesWhole_data() {
        QTest::addColumn<QByteArray>("given");
        QTest::addColumn<QByteArray>("expected");
        QTest::addColumn<bool>("same");
        QTest::newRow("equal") << "abcdef"_ba
                               << "abcdef"_ba << true;
        QTest::newRow("last differs") << "abcdeg"_ba
                                      << "abcdef"_ba << false;
        QTest::newRow("prefix") << "abc"_ba
                                << "abcdef"_ba << false;
        QTest::newRow("longer") << "abcdefg"_ba
                                << "abcdef"_ba << false;
        QTest::newRow("empty") << ""_ba
                               << "abcdef"_ba << false;
    }
    void sameSecret_comparesWhole() {
        QFETCH(QByteArray, given);
        QFETCH(QByteArray, expected);
        QFETCH(bool, same);
        QCOMPARE(service::sameSecret(given.toStdString(), expected.toStdString()), same);
    }

    // Hosts and ports are read from "host:port", with IPv6 hosts in brackets. Rows that must fail
    // expect an empty host and port -1.
    void listenAddress_isParsed_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::newRow("IPv4") << u"127.0.0.1:8765"_s << u"127.0.0.1"_s << 8765;
        QTest::newRow("any") << u"0.0.0.0:80"_s << u"0.0.0.0"_s << 80;
        QTest::newRow("IPv6") << u"[::1]:9000"_s << u"::1"_s << 9000;
        QTest::newRow("no port") << u"127.0.0.1"_s << QString() << -1;
        QTest::newRow("port too large") << u"127.0.0.1:70000"_s << QString() << -1;
        QTest::newRow("IPv6 unbracketed") << u"::1:9000"_s << QString() << -1;
        QTest::newRow("no host") << u":9000"_s << QString() << -1;
    }
    // h and p start empty and at -1; a failed parse must leave them that way, since the expected
    // values for failures are exactly those.
    void listenAddress_isParsed() {
        QFETCH(QString, text);
        QFETCH(QString, host);
        QFETCH(int, port);
        QString h;
        int p = -1;
        QCOMPARE(service::parseListenAddress(text, h, p), port >= 0);
        QCOMPARE(h, host);
        QCOMPARE(p, port);
    }

    // Keywords are off, so the answer depends only on the pairs and the protected words. Each
    // change is made through a separate connection, and the very next request must reflect it:
    // first the stored pair, then the updated pair, then the word left alone once it is protected.
    // /health then reports 16 pairs.
    void libraryChangedByAnotherConnection_isSeenByTheNextRequest() {
        const QByteArray body = jsonBody({{"text", "朋友"}, {"keywords", false}});
        // Posts the fixed body and returns the rewritten text from the JSON answer.
        auto text = [&] {
            const auto answer = post(body, "application/json");
            return QJsonDocument::fromJson(QByteArray::fromStdString(answer->body))
                .object()
                .value("text")
                .toString();
        };
        QCOMPARE(text(), u"伴侣"_s);
        test::executeSql(folder_->databasePath(),
                         {u"UPDATE contents SET contentkey = '友人' WHERE ConText = '朋友'"_s});
        QCOMPARE(text(), u"友人"_s);
        test::executeSql(folder_->databasePath(),
                         {u"INSERT INTO protected_words (word) VALUES ('朋友')"_s});
        QCOMPARE(text(), u"朋友"_s);
        httplib::Client client("127.0.0.1", service_->port());
        const auto health = client.Get("/health");
        QCOMPARE(health->status, 200);
        QCOMPARE(QJsonDocument::fromJson(QByteArray::fromStdString(health->body))
                     .object()
                     .value("pairs")
                     .toInt(),
                 16);
    }

    // The stalled client sends a head announcing 1000 bytes and then only the start of the body.
    // Meanwhile 20 requests from another client must all get 200 within four seconds; the
    // comparison with an optional holding 20 needs both.
    void clientStoppingMidBody_doesNotHoldUpOthers() {
        RawClient stalled(service_->port());
        stalled.send(
            "POST /rewrite HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
            "Content-Length: 1000\r\n\r\n{\"text\": \"");
        const auto others = test::finishedWithin(std::chrono::seconds(4), [port =
                                                                               service_->port()] {
            httplib::Client client("127.0.0.1", port);
            int ok = 0;
            for (int i = 0; i < 20; ++i)
                ok += client.Post("/rewrite", "{\"text\": \"朋友\"}", "application/json")->status ==
                      200;
            return ok;
        });
        QCOMPARE(others, std::optional<int>(20));
    }

    // A gate created with (1, 1). One entry is held; a second, on another thread, waits, and
    // admitted() then counts both. A third entry is refused at once. Releasing the first lets the
    // waiting one in; its entry is destroyed inside the lambda after the conversion to bool, so
    // admitted() falls back to 0.
    void gate_letsTheCoresRunQueuesAFewAndRefusesTheRest() {
        service::RewriteGate gate(1, 1);
        auto first = gate.enter();
        QVERIFY(first);
        auto queued = std::async(std::launch::async, [&] { return bool(gate.enter()); });
        QTRY_COMPARE(gate.admitted(), 2u);
        QVERIFY(!gate.enter());
        { auto released = std::move(first); }
        QVERIFY(queued.get());
        QCOMPARE(gate.admitted(), 0u);
    }

    // A second service sharing the rewriter must fail to start on the port the first one already
    // listens on.
    void secondServiceOnTheSamePort_isRefused() {
        service::ServiceSettings settings;
        settings.port = service_->port();
        service::LocalService second(rewriter_, settings);
        QVERIFY_THROWS_EXCEPTION(service::ServiceStartError, second.start());
    }

private:
    // The old service is dropped first so that its port is released. A new rewriter is created on
    // the test database and program folder with the given defaults. Port 0 lets the system pick a
    // free port, which port() reports after start().
    void startService(service::RewriteDefaults defaults, qint64 maxBody = 16 << 20,
                      const QString& token = {}) {
        service_.reset();
        rewriter_ = std::make_shared<service::RewriteService>(folder_->databasePath(),
                                                              programFolder(), defaults);
        service::ServiceSettings settings;
        settings.port = 0;
        settings.maxBodyBytes = maxBody;
        settings.token = token;
        service_ = std::make_unique<service::LocalService>(rewriter_, settings);
        service_->start();
    }

    // A new client for each call, with a 30-second read timeout, posting to /rewrite with any
    // extra headers. Tests dereference the result without checking it, except in the
    // malformed-request test.
    httplib::Result post(const QByteArray& body, const char* contentType,
                         const httplib::Headers& headers = {}) {
        httplib::Client client("127.0.0.1", service_->port());
        client.set_read_timeout(30);
        return client.Post("/rewrite", headers, body.constData(), std::size_t(body.size()),
                           contentType);
    }

    // The temporary program folder holding the database; it is created anew for each slot.
    std::unique_ptr<test::ProgramFolderFixture> folder_;
    // Shared so that a second LocalService can run on the same rewriter as the first one.
    std::shared_ptr<service::RewriteService> rewriter_;
    std::unique_ptr<service::LocalService> service_;
};

}  // namespace zv

QTEST_GUILESS_MAIN(zv::TestService)
#include "TestService.moc"
