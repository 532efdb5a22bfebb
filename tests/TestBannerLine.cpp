// The announcement banners: reading a page, scrolling, hover colours, links.
#include "MainWindowFixture.h"
#include "shell/BannerLine.h"
#include "web/Banners.h"

#include <QImage>
#include <QMouseEvent>
#include <QProcess>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>
#include <condition_variable>
#include <mutex>

using namespace zv;
using namespace zv::web;
using namespace Qt::StringLiterals;

namespace {

// The caption loadAnnouncement is given; a notice link that contains its version 2.1.0 is not
// taken, as the row "the running version keeps the notice" shows.
const QString kCaption = u"ZorvaneSEO伪原创 - 版本号：2.1.0"_s;
// The banners a page starts from; each page that cannot be used returns them unchanged.
const Banners kBefore{u"n"_s, u"http://old-n.example/"_s, u"a"_s, u"http://old-a.example/"_s};

// Pads a banner text the way loadAnnouncement does: 7 spaces before and 6 after, so "N" becomes 14
// characters.
QString framed(const QString& text) {
    return QString(7, u' ') + text + QString(6, u' ');
}

// Answers every read with a page, after `release()` when it is held.
class FakeHttp : public HttpClient {
public:
    explicit FakeHttp(QString page, bool held = false) : page_(std::move(page)), held_(held) {}
    std::optional<QByteArray> get(const QString& url) override {
        // urls is appended under the mutex. wait gives the mutex up while blocked, so release()
        // can take it from another thread.
        std::unique_lock lock(mutex_);
        urls.push_back(url);
        released_.wait(lock, [this] { return !held_; });
        // The page is returned as GBK bytes, so the reading path has to decode them.
        QStringEncoder gbk("GBK");
        return QByteArray(gbk(page_));
    }
    void release() {
        {
            // held_ is cleared under the mutex before notify_all, so a get that is about to wait
            // cannot miss the release.
            const std::lock_guard lock(mutex_);
            held_ = false;
        }
        released_.notify_all();
    }
    std::vector<QString> urls;

private:
    QString page_;
    bool held_;
    std::mutex mutex_;
    std::condition_variable released_;
};

struct BannerFixture : test::MainWindowFixture {
    // Shared, so a test can keep the fake alive after the fixture and its window are gone.
    std::shared_ptr<FakeHttp> http;
    std::vector<QUrl> opened;

    explicit BannerFixture(std::shared_ptr<FakeHttp> fake) : http(std::move(fake)) {
        openWindow([this](shell::AppContext& context) {
            // Whatever is passed to makeHttpClient (the cancel flag, as the hostile-page test
            // shows) is ignored and the one fake is returned. Opened links are only recorded.
            context.makeHttpClient = [this](auto) { return http; };
            context.openUrl = [this](const QUrl& url) { opened.push_back(url); };
        });
    }
};

}  // namespace

class TestBannerLine : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test, so every test starts from the same notice address; tests that need
    // another one set it themselves.
    void init() { qputenv("ZORVANESEO_NOTICE_URL", "http://127.0.0.1:9/gonggao.htm"); }

    void announcement_data() {
        QTest::addColumn<QString>("page");
        QTest::addColumn<Banners>("after");
        const QString twoLinks =
            u"<a href=http://a.example/ >N</a>|<a href=http://b.example/ >D</a>"_s;
        QTest::newRow("both links and texts") << twoLinks
                                              << Banners{framed(u"N"_s), u"http://a.example/"_s,
                                                         framed(u"D"_s), u"http://b.example/"_s};
        // The notice link contains the running version from kCaption, so the notice stays as
        // before while the ad still updates.
        QTest::newRow("the running version keeps the notice")
            << u"<a href=http://a.example/2.1.0/ >N</a>|<a href=http://b.example/ >D</a>"_s
            << Banners{u"n"_s, u"http://old-n.example/"_s, framed(u"D"_s), u"http://b.example/"_s};
        // Quotes around an address are kept in the stored link; only openableLink looks past them.
        QTest::newRow("quoted address keeps its quotes")
            << u"<a href=\"http://a.example/\" >N</a>|<a href='http://b.example/' >D</a>"_s
            << Banners{framed(u"N"_s), u"\"http://a.example/\""_s, framed(u"D"_s),
                       u"'http://b.example/'"_s};
        // An unquoted address runs up to the next space, so here it swallows the tag's end and
        // text; what is left after tag stripping becomes the text.
        QTest::newRow("no space after the address takes the rest")
            << u"<a href=http://a.example/>N</a> x|<a href=http://b.example/ >D</a>"_s
            << Banners{framed(u"N x"_s), u"http://a.example/>N</a>"_s, framed(u"D"_s),
                       u"http://b.example/"_s};
        QTest::newRow("spaces around the bar stay, only the ends are trimmed")
            << u"  <a href=u1 >N</a> | <a href=u2 >D</a>  "_s
            << Banners{framed(u"N "_s), u"u1"_s, framed(u" D"_s), u"u2"_s};
        QTest::newRow("CR LF goes, a lone LF stays")
            << u"<a href=u1 >N\r\nM</a>|<a href=u2 >D\nE</a>"_s
            << Banners{framed(u"NM"_s), u"u1"_s, framed(u"D\nE"_s), u"u2"_s};
        QTest::newRow("a bar inside a tag goes with the tag")
            << u"<a href=u1 title=x|y>N</a>|<a href=u2 >D</a>"_s
            << Banners{framed(u"N"_s), u"u1"_s, framed(u"D"_s), u"u2"_s};
        // An empty text still updates its banner, framed to 13 spaces.
        QTest::newRow("empty and one-character texts")
            << u"<a href=u1 ></a>|<a href=u2 >D</a>"_s
            << Banners{framed(QString()), u"u1"_s, framed(u"D"_s), u"u2"_s};
        QTest::newRow("an empty page changes nothing") << QString() << kBefore;
        QTest::newRow("an error page changes nothing")
            << u"<a href=u1 >服务器错误</a>|x"_s << kBefore;
        QTest::newRow("no link changes nothing") << u"N|D"_s << kBefore;
        // With no link after the bar, the ad keeps its old text and link while the notice updates.
        QTest::newRow("one link updates the notice only")
            << u"<a href=u1 >N</a>|D"_s
            << Banners{framed(u"N"_s), u"u1"_s, u"a"_s, u"http://old-a.example/"_s};
        // Without a bar, the whole page is the notice, so both texts run together.
        QTest::newRow("no bar leaves the ad alone")
            << u"<a href=u1 >N</a><a href=u2 >D</a>"_s
            << Banners{framed(u"ND"_s), u"u1"_s, u"a"_s, u"http://old-a.example/"_s};
        QTest::newRow("an empty link keeps its banner")
            << u"<a href=u1 >N</a>|D href="_s
            << Banners{framed(u"N"_s), u"u1"_s, u"a"_s, u"http://old-a.example/"_s};
    }
    void announcement() {
        QFETCH(QString, page);
        QFETCH(Banners, after);
        // loadAnnouncement works on the page text alone, given the caption and the banners shown
        // before.
        const Banners result = loadAnnouncement(page, kCaption, kBefore);
        QCOMPARE(result.noticeText, after.noticeText);
        QCOMPARE(result.noticeLink, after.noticeLink);
        QCOMPARE(result.adText, after.adText);
        QCOMPARE(result.adLink, after.adLink);
    }

    void rotation_movesTheFirstCharacterToTheEnd() {
        QCOMPARE(rotated(QString()), QString());
        QCOMPARE(rotated(u"字"_s), u"字"_s);
        QCOMPARE(rotated(u"  公告"_s), u" 公告 "_s);
        // A character outside the Basic Multilingual Plane is two UTF-16 units, and they move
        // together as one character.
        QCOMPARE(rotated(u"\U00020000x"_s), u"x\U00020000"_s);
        QString text = u"abc"_s;
        // Three rotations of a three-character text bring it back to where it began.
        for (int i = 0; i < 3; ++i)
            text = rotated(text);
        QCOMPARE(text, u"abc"_s);
    }

    void onlyHttpAddresses_areOpenable_data() {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("openable");
        QTest::newRow("http") << u"http://zorvane.example/"_s << true;
        QTest::newRow("https") << u"https://zorvane.example/a?b=c"_s << true;
        QTest::newRow("javascript") << u"javascript:alert(1)"_s << false;
        QTest::newRow("file") << u"file:///etc/passwd"_s << false;
        QTest::newRow("a command") << u"calc.exe"_s << false;
        // One matching pair of quotes is looked past; quotes that don't match, a lone quote or two
        // layers make the link not openable.
        QTest::newRow("in double quotes") << u"\"http://a.example/\""_s << true;
        QTest::newRow("in single quotes") << u"'https://a.example/'"_s << true;
        QTest::newRow("quotes that do not match") << u"\"http://a.example/'"_s << false;
        QTest::newRow("one quote only") << u"\"http://a.example/"_s << false;
        QTest::newRow("quoted twice") << u"\"'http://a.example/'\""_s << false;
        QTest::newRow("a quoted command") << u"\"calc.exe\""_s << false;
        QTest::newRow("relative") << u"/gonggao.htm"_s << false;
        // An http scheme with an empty host is not openable either.
        QTest::newRow("no host") << u"http:///x"_s << false;
        QTest::newRow("empty") << QString() << false;
    }
    void onlyHttpAddresses_areOpenable() {
        QFETCH(QString, link);
        QFETCH(bool, openable);
        QCOMPARE(openableLink(link).has_value(), openable);
    }

    void firstRead_updatesTheBanners_andTheNextTickShowsThem() {
        BannerFixture f(std::make_shared<FakeHttp>(
            u"<a href=http://a.example/ >新公告</a>|<a href=http://b.example/ >新广告</a>"_s));
        QTimer* timer7 = f.control<QTimer>("Timer7");
        f.window->bannerLine().firstNoticeRead();
        // The first read runs once, so its timer is stopped as soon as it is called.
        QVERIFY(!timer7->isActive());
        // The read runs off the main thread, so QTRY waits until its result has updated the
        // banners.
        QTRY_COMPARE(f.window->bannerLine().banners().noticeLink, u"http://a.example/"_s);
        QCOMPARE(f.http->urls, std::vector<QString>{u"http://127.0.0.1:9/gonggao.htm"_s});
        // Labels change only on the next scroll tick, which shows the new framed text rotated
        // once.
        f.window->bannerLine().scrollBanners();
        QCOMPARE(f.control<QLabel>("Label4")->text(), rotated(framed(u"新公告"_s)));
        QCOMPARE(f.control<QLabel>("Label6")->text(), rotated(framed(u"新广告"_s)));
    }

    void anEmptyAddress_turnsTheReadingOff() {
        qputenv("ZORVANESEO_NOTICE_URL", "");
        BannerFixture f(std::make_shared<FakeHttp>(u"<a href=u1 >N</a>|<a href=u2 >D</a>"_s));
        f.window->bannerLine().firstNoticeRead();
        f.window->bannerLine().secondNoticeRead();
        // Waits for any pool work and delivers queued results, so the empty checks below can't
        // pass early.
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        QVERIFY(f.http->urls.empty());
        QCOMPARE(f.window->bannerLine().banners(), defaultBanners());
    }

    void aSlowServer_neverHoldsUpTheWindow() {
        // The held fake makes the read block in its pool thread until release().
        BannerFixture f(std::make_shared<FakeHttp>(u"<a href=u1 >N</a>|<a href=u2 >D</a>"_s, true));
        f.window->bannerLine().firstNoticeRead();
        QTRY_COMPARE(f.http->urls.size(), size_t(1));  // the read has started and waits
        const QString before = f.control<QLabel>("Label4")->text();
        f.window->bannerLine().scrollBanners();  // the window goes on scrolling meanwhile
        QVERIFY(f.control<QLabel>("Label4")->text() != before);
        QCoreApplication::processEvents();
        // Until the read is released, the banners keep their defaults.
        QCOMPARE(f.window->bannerLine().banners().noticeLink, defaultBanners().noticeLink);
        f.http->release();
        QTRY_COMPARE(f.window->bannerLine().banners().noticeLink, u"u1"_s);
    }

    void aReadThatEndsAfterTheWindowClosed_isDropped() {
        auto http = std::make_shared<FakeHttp>(u"<a href=u1 >N</a>|x"_s, true);
        {
            // The fixture and its window are destroyed while the read is still blocked in the
            // fake.
            BannerFixture f(http);
            f.window->bannerLine().firstNoticeRead();
            QTRY_COMPARE(http->urls.size(), size_t(1));
            f.window->close();
        }
        // The fake outlives the fixture through the shared pointer, so the read can finish after
        // the window is gone.
        http->release();
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();  // the result arrives to no window, and nothing breaks
    }

    void hover_turnsABannerGreen_andTheWindowSurfaceTurnsItBack() {
        BannerFixture f(std::make_shared<FakeHttp>(QString()));
        auto* label4 = f.control<QLabel>("Label4");
        auto* label6 = f.control<QLabel>("Label6");
        auto move = [](QWidget* target, QPoint at) {
            QMouseEvent event(QEvent::MouseMove, at, target->mapToGlobal(at), Qt::NoButton,
                              Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(target, &event);
        };
        move(label4, {5, 5});
        // Hovering a banner colours its text (0,128,0).
        QCOMPARE(label4->palette().color(QPalette::WindowText), QColor(0, 128, 0));
        move(label6, {5, 5});
        QCOMPARE(label6->palette().color(QPalette::WindowText), QColor(0, 128, 0));
        move(f.control<QPushButton>("Command2"), {5, 5});  // another control: still green
        QCOMPARE(label4->palette().color(QPalette::WindowText), QColor(0, 128, 0));
        // At (5,540) the pointer is on the window's bare surface, and both banners go back to the
        // window's button text colour.
        move(f.window.get(), {5, 540});  // bare surface, left of the buttons
        const QColor normal = f.window->palette().color(QPalette::ButtonText);
        QCOMPARE(label4->palette().color(QPalette::WindowText), normal);
        QCOMPARE(label6->palette().color(QPalette::WindowText), normal);
    }

    // A page from the network never makes the banners render markup: an
    // image tag split by a lone line feed survives the tag stripping, and
    // read as rich text it would make the window load any file it names.
    void aHostilePage_servedOverHttp_isShownAsPlainText() {
        QTemporaryDir dir;
        const QString picture = dir.filePath(u"big.png"_s);
        // A 600×600 picture on disk; if the banner rendered the tag as markup, the label would
        // grow to hold it.
        QImage(600, 600, QImage::Format_RGB32).save(picture);
        QProcess server;
        server.start(u"python3"_s, {QStringLiteral(ZV_SOURCE_DIR "/tests/http_server.py"),
                                    u"<a href=http://a.example/ >N<img\nsrc="_s + picture +
                                        u"></a>|<a href=http://b.example/ >D</a>"_s});
        // The server script prints its port as its first line, which is read to build the notice
        // address.
        QVERIFY(server.waitForReadyRead(10000));
        const int port = server.readLine().trimmed().toInt();
        qputenv("ZORVANESEO_NOTICE_URL",
                QByteArray("http://127.0.0.1:") + QByteArray::number(port) + "/gonggao.htm");
        test::MainWindowFixture f;
        f.openWindow([](shell::AppContext& context) {
            context.makeHttpClient = [](auto cancelled) {
                // The real client, with default fetch limits and the cancel flag passed in.
                return std::make_shared<CurlHttpClient>(FetchLimits{}, cancelled);
            };
        });
        f.window->bannerLine().firstNoticeRead();
        QTRY_COMPARE(f.window->bannerLine().banners().noticeLink, u"http://a.example/"_s);
        f.window->bannerLine().scrollBanners();
        auto* notice = f.control<QLabel>("Label4");
        // The line feed inside the tag keeps it from being stripped, so the raw text must still
        // contain it.
        QVERIFY(notice->text().contains(u"<img\nsrc="_s));
        // A height under 100 pixels shows the 600-pixel picture was not loaded into the label.
        QVERIFY2(notice->sizeHint().height() < 100,  // no picture was loaded into it
                 qPrintable(QString::number(notice->sizeHint().height())));
        QCOMPARE(notice->textFormat(), Qt::PlainText);
        // The server is killed and waited for, so no process outlives the test.
        server.kill();
        server.waitForFinished();
    }

    // The banner line alone, on a window of its own: it scrolls, turns back
    // on that window's bare surface, and stops with its reading.
    void theLineAlone_scrollsTurnsBackAndStops() {
        QWidget window;
        window.resize(851, 573);
        std::vector<QUrl> opened;
        shell::AppContext context;
        context.openUrl = [&](const QUrl& url) { opened.push_back(url); };
        // A BannerLine built straight on a plain widget, with only openUrl set in the context.
        shell::BannerLine line(&window, kCaption, context);
        QLabel* notice = line.controls().noticeBanner;
        const QString before = notice->text();
        line.scrollBanners();
        // After one tick the label shows exactly the stored notice text, so banners() holds the
        // rotated text.
        QCOMPARE(notice->text(), line.banners().noticeText);
        QVERIFY(notice->text() != before);
        QMouseEvent over(QEvent::MouseMove, QPointF(5, 5), notice->mapToGlobal(QPointF(5, 5)),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(notice, &over);
        QCOMPARE(notice->palette().color(QPalette::WindowText), QColor(0, 128, 0));
        QMouseEvent bare(QEvent::MouseMove, QPointF(5, 540), window.mapToGlobal(QPointF(5, 540)),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &bare);
        QCOMPARE(notice->palette().color(QPalette::WindowText),
                 window.palette().color(QPalette::ButtonText));
        QTest::mouseClick(line.controls().adBanner, Qt::LeftButton);
        // A click on the ad opens the default ad link through the context's openUrl.
        QCOMPARE(opened, std::vector<QUrl>{QUrl(defaultBanners().adLink)});
        line.stop();
        // After stop, none of the three timers is still running.
        for (QTimer* timer : {line.controls().scrollTimer, line.controls().firstNoticeReadTimer,
                              line.controls().secondNoticeReadTimer})
            QVERIFY(!timer->isActive());
    }

    void clicks_openOnlyHttpLinks() {
        BannerFixture f(std::make_shared<FakeHttp>(QString()));
        QTest::mouseClick(f.control<QLabel>("Label4"), Qt::LeftButton);
        // A click on the notice opens the default notice link.
        QCOMPARE(f.opened, std::vector<QUrl>{QUrl(defaultBanners().noticeLink)});
        f.window->bannerLine().applyAnnouncement(
            u"<a href=http://a.example/ >N</a>|<a href=file:///etc/passwd >D</a>"_s);
        QTest::mouseClick(f.control<QLabel>("Label6"), Qt::LeftButton);
        // The ad's file: link is not opened, so only the earlier link has been recorded.
        QCOMPARE(f.opened.size(), size_t(1));
        // A link the page wrote in quotes keeps them, and still opens.
        f.window->bannerLine().applyAnnouncement(u"<a href=\"http://q.example/\" >N</a>|x"_s);
        QCOMPARE(f.window->bannerLine().banners().noticeLink, u"\"http://q.example/\""_s);
        QTest::mouseClick(f.control<QLabel>("Label4"), Qt::LeftButton);
        QCOMPARE(f.opened.back(), QUrl(u"http://q.example/"_s));
    }
};

QTEST_MAIN(TestBannerLine)
#include "TestBannerLine.moc"
