// Reading the old Windows program's Jet 4 word library exactly.
#include "TestSupport.h"
#include "store/LegacyLibrary.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>
#include <QtEndian>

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

// The layout of the generated files: 4096-byte pages; a table definition
// page starts with 2, a data page with 1 and names its owner at offset 4, a
// long-value page by "LVAL"; a data page's first row starts where the 16-bit
// number at offset 14 says and runs to the end of the page.
constexpr qsizetype kPage = 4096;

quint16 get16(const QByteArray& file, qsizetype at) {
    return qFromLittleEndian<quint16>(file.constData() + at);
}
quint32 get32(const QByteArray& file, qsizetype at) {
    return qFromLittleEndian<quint32>(file.constData() + at);
}
void put16(QByteArray& file, qsizetype at, quint16 value) {
    qToLittleEndian(value, file.data() + at);
}
void put32(QByteArray& file, qsizetype at, quint32 value) {
    qToLittleEndian(value, file.data() + at);
}
bool isLongValuePage(const QByteArray& file, qsizetype page) {
    return (page + 1) * kPage <= file.size() && file[page * kPage] == 1 &&
           file.mid(page * kPage + 4, 4) == "LVAL";
}
qsizetype firstRow(const QByteArray& file, qsizetype page) {
    return page * kPage + (get16(file, page * kPage + 14) & 0x1fff);
}

// The table definition pages in file order: the catalogue's, then those of
// contents, key and seting.
std::vector<qsizetype> definitionPages(const QByteArray& file) {
    std::vector<qsizetype> pages;
    for (qsizetype page = 0; page < file.size() / kPage; ++page)
        if (file[page * kPage] == 2)
            pages.push_back(page);
    return pages;
}
qsizetype firstDataPageOf(const QByteArray& file, qsizetype owner) {
    for (qsizetype page = 0; page < file.size() / kPage; ++page)
        if (file[page * kPage] == 1 && get32(file, page * kPage + 4) == quint32(owner))
            return page;
    qFatal("no data page");
}

// The first page of a long memo's chain: a long-value page whose row starts
// with a link (page << 8, row 0) to another long-value page.
qsizetype chainPage(const QByteArray& file) {
    for (qsizetype page = 0; page < file.size() / kPage; ++page) {
        if (!isLongValuePage(file, page))
            continue;
        const quint32 link = get32(file, firstRow(file, page));
        if (link != 0 && (link & 0xff) == 0 && isLongValuePage(file, link >> 8))
            return page;
    }
    qFatal("no chain of long-value pages");
}

// A good file of tests/data/legacy/ with some bytes changed, and what the
// refusal names: the table, and for a value its row and column.
struct Damage {
    const char* file = nullptr;
    void (*apply)(QByteArray& bytes) = nullptr;
    const char16_t* names = nullptr;
};

}  // namespace

Q_DECLARE_METATYPE(Damage)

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

    void aDamagedFile_isRefused_neitherCrashingNorHanging_data() {
        QTest::addColumn<Damage>("damage");
        // The number of indexes grows by 0xff00: the column entries are
        // looked for far beyond the page, and libmdb gives no columns.
        QTest::newRow("contents definition: no columns") << Damage{
            "demo-plain.mdb", [](auto& b) { b[definitionPages(b)[1] * kPage + 52] = char(0xff); },
            u"数据表 contents"};
        QTest::newRow("seting definition, after two tables were read: no columns") << Damage{
            "demo-plain.mdb", [](auto& b) { b[definitionPages(b)[3] * kPage + 52] = char(0xff); },
            u"数据表 seting"};
        // The map of the table's pages named as a row its page lacks.
        QTest::newRow("contents definition: an empty page map") << Damage{
            "demo-plain.mdb", [](auto& b) { b[definitionPages(b)[1] * kPage + 55] = char(0xff); },
            u"数据表 contents"};
        // The same in the catalog's own definition, on page 2: libmdb
        // would read the map while reading the catalog, before any table.
        QTest::newRow("catalog definition: a page map beyond its page") << Damage{
            "demo-plain.mdb", [](auto& b) { b[2 * kPage + 55] = char(0x86); }, u"文件无法打开"};
        QTest::newRow("catalog definition: the last row of a page as the map") << Damage{
            "demo-plain.mdb", [](auto& b) { b[2 * kPage + 55] = char(0x7f); }, u"文件无法打开"};
        // The first row of contents ends its page with the null mask (1
        // byte), the count of variable columns (2), the offsets of ConText
        // (2) and of contentkey: that set to 0, ConText ends before it starts.
        QTest::newRow("text value of a negative length")
            << Damage{"demo-plain.mdb",
                      [](auto& b) {
                          put16(b, (firstDataPageOf(b, definitionPages(b)[1]) + 1) * kPage - 7, 0);
                      },
                      u"数据表 contents 第 1 行的 ConText"};
        // memo.mdb is the longmemo.mdb of `jet4.py --long-memo`: its fourth
        // ConText runs over a chain of 46 long-value pages.
        QTest::newRow("long memo whose chain links back to its own page")
            << Damage{"memo.mdb",
                      [](auto& b) {
                          const qsizetype page = chainPage(b);
                          put32(b, firstRow(b, page), quint32(page) << 8);
                      },
                      u"数据表 contents 第 4 行的 ConText"};
        // Each turn adds nothing: only the file's page count ends it.
        QTest::newRow("long memo whose chain loops through an empty row")
            << Damage{"memo.mdb",
                      [](auto& b) {
                          const qsizetype page = chainPage(b);
                          put16(b, page * kPage + 14, quint16(kPage - 4));
                          put32(b, (page + 1) * kPage - 4, quint32(page) << 8);
                      },
                      u"数据表 contents 第 4 行的 ConText"};
    }
    void aDamagedFile_isRefused_neitherCrashingNorHanging() {
        QFETCH(Damage, damage);
        QByteArray bytes = test::readFile(test::legacyDataFile(damage.file));
        QVERIFY(!bytes.isEmpty());
        damage.apply(bytes);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"LikeWords.db"_s);
        test::writeFile(path, bytes);
        try {
            readLegacyLibrary(path);
            QFAIL("accepted");
        } catch (const LegacyError& e) {
            QVERIFY2(e.message().contains(path), qPrintable(e.message()));
            QVERIFY2(e.detail().contains(QString::fromUtf16(damage.names)), qPrintable(e.detail()));
        }
        QCOMPARE(test::readFile(path), bytes);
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
