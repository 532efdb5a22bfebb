// The HTTP fetch against a real server on 127.0.0.1 started by the test.
#include "web/Fetch.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QStringEncoder>
#include <QTcpServer>
#include <QTest>

using namespace zv::web;
using namespace Qt::StringLiterals;

class TestFetch : public QObject {
    Q_OBJECT

    QProcess server_;
    // Filled in by initTestCase from the port the server prints. url() and the data function both
    // read it, which works because Qt Test runs initTestCase before any data function.
    QString base_;
    // Short limits, so the server that never answers ends the test quickly.
    CurlHttpClient client_{FetchLimits{2, 2, 3, 1 << 20}};

    QString url(const char* path) const { return base_ + QString::fromLatin1(path); }

private slots:
    void initTestCase() {
        // ZV_SOURCE_DIR is pasted in front of the script path as a string literal, so the script
        // runs from the source tree rather than the build tree.
        server_.start(u"python3"_s, {QStringLiteral(ZV_SOURCE_DIR "/tests/http_server.py")});
        QVERIFY(server_.waitForStarted());
        // The server's first line of output is its port number. Waiting up to 10 s for it keeps
        // the tests from starting before the server listens. If the line is not a number, toInt
        // gives 0 and the next check fails.
        QVERIFY(server_.waitForReadyRead(10000));
        const int port = server_.readLine().trimmed().toInt();
        QVERIFY(port > 0);
        base_ = u"http://127.0.0.1:%1"_s.arg(port);
    }
    void cleanupTestCase() {
        // Waiting after kill reaps the child, so the server does not outlive the test.
        server_.kill();
        server_.waitForFinished();
    }

    void gb2312Page_decodesAsCodePage936() {
        QCOMPARE(getHTTPPage(client_, url("/gb2312")), u"欢迎|公告"_s);
    }

    void utf8Page_needsTheUtf8Fetch() {
        QCOMPARE(getHTTPPage8(client_, url("/utf8")), u"欢迎使用|公告"_s);  // no byte order mark
        // The same UTF-8 bytes read through the code-page-936 fetch still give some text, but not
        // the right text.
        const QString misread = getHTTPPage(client_, url("/utf8"));
        QVERIFY(!misread.isEmpty());
        QVERIFY(misread != u"欢迎使用|公告"_s);
    }

    void invalidBytes_becomeReplacementCharacters() {
        const QString page = getHTTPPage8(client_, url("/invalid"));
        QVERIFY(page.startsWith(u"ok"_s));
        QVERIFY(page.contains(QChar(0xFFFD)));
    }

    void anErrorPage_isReturnedLikeAnyOther() {
        // The body that comes with an error status is returned like any other body.
        QCOMPARE(getHTTPPage(client_, url("/missing")), u"找不到网页"_s);
    }

    void redirects_areFollowed_upToTheLimit_andOnlyToHttp() {
        QCOMPARE(getHTTPPage(client_, url("/redirect")), u"欢迎|公告"_s);
        // A redirect chain that never ends stops at the client's limit, and a redirect to a file
        // address is not followed. Both give empty text.
        QCOMPARE(getHTTPPage(client_, url("/loop")), QString());
        QCOMPARE(getHTTPPage(client_, url("/to-file")), QString());
    }

    void failures_giveEmptyText_data() {
        QTest::addColumn<QString>("address");
        QTest::newRow("a server that never answers") << url("/hang");
        QTest::newRow("a body over the cap") << url("/big");
        QTest::newRow("an empty body") << url("/empty");
        QTest::newRow("a host under .invalid") << u"http://zorvane.invalid/gonggao.htm"_s;
        QTest::newRow("not http") << u"file:///etc/hostname"_s;
        QTest::newRow("not an address") << u"::"_s;
    }
    void failures_giveEmptyText() {
        QFETCH(QString, address);
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(getHTTPPage(client_, address), QString());
        // The bound matters for the row whose server never answers: the client's short limits have
        // to end that exchange.
        QVERIFY(clock.elapsed() < 10000);  // the time limit ends the exchange
    }

    void aClosedPort_givesEmptyText() {
        QTcpServer probe;
        // Listening on port 0 lets the system pick a free port. Closing it then leaves a port
        // where the connection is refused.
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const quint16 port = probe.serverPort();
        probe.close();
        QCOMPARE(getHTTPPage(client_, u"http://127.0.0.1:%1/"_s.arg(port)), QString());
    }

    void components_areKnownByName() {
        QVERIFY(IsObjInstalled(u"Microsoft.XMLHTTP"_s));
        QVERIFY(IsObjInstalled(u"msxml2.xmlhttp"_s));
        QVERIFY(!IsObjInstalled(u"No.Such.Class"_s));
        // An unknown character set name throws instead of falling back to some other set.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, BytesToBstr("x", u"no-such-set"_s));
    }
};

QTEST_GUILESS_MAIN(TestFetch)
#include "TestFetch.moc"
