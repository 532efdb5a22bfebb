// Reading the old Windows program's Jet 4 word library exactly.
#include "TestSupport.h"
#include "store/LegacyLibrary.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryFile>
#include <QTest>

using namespace zv;
using namespace zv::store;
using namespace Qt::StringLiterals;

namespace {

QByteArray digest(const QString& path) {
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

FieldText text(const char16_t* value) {
    return value ? FieldText(QString::fromUtf16(value)) : std::nullopt;
}

}  // namespace

class TestLegacyLibrary : public QObject {
    Q_OBJECT

private slots:
    void everyRowComesExactly_withPasswordOrEncodedPages_data() {
        QTest::addColumn<QString>("file");
        QTest::newRow("password") << test::legacyDataFile("edge-password.mdb");
        QTest::newRow("password and encoded pages") << test::legacyDataFile("edge-encoded.mdb");
    }
    void everyRowComesExactly_withPasswordOrEncodedPages() {
        QFETCH(QString, file);
        const QByteArray before = digest(file);
        const LegacyLibrary library = readLegacyLibrary(file);
        QCOMPARE(digest(file), before);  // read-only, never changed

        QCOMPARE(library.contents.size(), size_t(27));
        QCOMPARE(library.contents[0].conText, text(u"面对"));
        QCOMPARE(library.contents[15].contentKey, text(u"浅笑"));
        const std::vector<std::pair<FieldText, FieldText>> edge{
            {text(u"it's"), text(u"it is")},
            {text(u"说\"好\""), text(u"讲'行'")},
            {text(u"两 个词"), text(u"两个 词")},
            {text(u"换行\r\n词"), text(u"换行词")},
            {text(u"空替换"), text(u"")},
            {text(u"无替换"), std::nullopt},  // NULL and empty kept apart
            {text(u"面对"), text(u"重复的原词")},
            {text(u"𠮷野家"), text(u"吉野家")},  // beyond the Basic Multilingual Plane
            {text(u"100%"), text(u"百分之百")},
            {text(u"a_b"), text(u"[x]")},
            {text(u"長"), text(u"长")},
        };
        for (std::size_t i = 0; i < edge.size(); ++i) {
            QCOMPARE(library.contents[16 + i].conText, edge[i].first);
            QCOMPARE(library.contents[16 + i].contentKey, edge[i].second);
        }

        QCOMPARE(library.keys.size(), size_t(5));
        QCOMPARE(library.keys[0].id, text(u"1"));
        QCOMPARE(library.keys[0].keyword, text(u"伪原创"));
        QCOMPARE(library.keys[0].ppv, text(u"12.5"));
        QCOMPARE(library.keys[1].link, text(u"http://www.example.com/seo?a=1&b=2"));
        QCOMPARE(library.keys[1].ppv, std::nullopt);
        QCOMPARE(library.keys[4].link, text(u"https://example.org/路径"));
        QCOMPARE(library.settings.size(), size_t(3));
        QCOMPARE(library.settings[2].num, text(u"1"));
        QCOMPARE(library.settings[1].num, text(u"0"));
    }

    void memoTextOfAnyLength_comesWhole() {
        const LegacyLibrary library = readLegacyLibrary(test::legacyDataFile("memo.mdb"));
        QCOMPARE(library.contents.size(), size_t(4));
        const QString article =
            u"伪原创是站长常用的方法，把文章里的词语替换成同义词，再在逗号处插入关键词，生成新的文"
            u"章。"
            u"\r\n第二段：网站优化需要耐心，内容要持续更新，外链要自然增长。\r\n"_s;
        QCOMPARE(library.contents[1].conText, FieldText(article.repeated(12)));    // one page
        QCOMPARE(library.contents[3].conText, FieldText(article.repeated(1200)));  // many pages
        QCOMPARE(library.contents[2].contentKey, std::nullopt);
        QCOMPARE(library.keys[4].keyword, text(u"𠮷野家"));
        QCOMPARE(library.keys[3].keyword, text(u"一二三"));  // never compressed
    }

    void whatIsNoOldLibrary_isRefusedWithAReason() {
        QTemporaryFile notJet;
        QVERIFY(notJet.open());
        notJet.write("SQLite format 3");
        notJet.close();
        QVERIFY(!isJetDatabase(notJet.fileName()));
        try {
            readLegacyLibrary(notJet.fileName());
            QFAIL("accepted");
        } catch (const LegacyError& e) {
            QVERIFY(e.message().contains(notJet.fileName()));
        }
        QVERIFY(isJetDatabase(test::legacyDataFile("demo-plain.mdb")));
    }
};

QTEST_GUILESS_MAIN(TestLegacyLibrary)
#include "TestLegacyLibrary.moc"
