/*
 * Unit tests for keyword insertion and keyword links. insertKeyword picks a keyword row and comma
 * positions through a RandomSource. ScriptedRandom supplies fixed draws and records each requested
 * range, so the tests can check the order and bounds of the draws. SeededRandom runs check counts
 * and compare against a reference implementation. insertionCount gives how many insertions a text
 * gets from its comma count and frequency, and withKeywordLinks wraps keywords in links, one row
 * after another.
 */
#include "ReferenceRewrite.h"
#include "rewrite/Keywords.h"

#include <QRandomGenerator>
#include <QTest>
#include <deque>

using namespace zv::rewrite;
using namespace Qt::StringLiterals;

namespace {

// Answers draws from a script, and counts them.
class ScriptedRandom : public RandomSource {
public:
    // Each below(n) must find a scripted value in [0, n). Running out of values, or a value out of
    // range, aborts the run, so a script with the wrong length or bounds cannot pass silently.
    explicit ScriptedRandom(std::deque<int> values) : values_(std::move(values)) {}
    int below(int n) override {
        if (values_.empty())
            qFatal("the script ran out of draws");
        const int v = values_.front();
        values_.pop_front();
        if (v < 0 || v >= n)
            qFatal("scripted draw %d out of range %d", v, n);
        // ranges keeps each n asked for, in order, so tests can check how many draws of which size
        // were made.
        ranges.push_back(n);
        return v;
    }
    std::vector<int> ranges;
    // True once every scripted value has been used, so a test can check that no draws were left
    // over.
    bool done() const { return values_.empty(); }

private:
    std::deque<int> values_;
};

// KeywordRows with only the given index set to the keyword and link, and every other row left as
// constructed.
KeywordRows oneKeyword(int row, const QString& keyword, const QString& link = {}) {
    KeywordRows rows;
    rows[std::size_t(row)] = {keyword, link};
    return rows;
}

// count+1 pieces joined by count full-width commas. For example, commas(2) is 字，字，字.
QString commas(int count, const QString& piece = u"字"_s) {
    QString s = piece;
    for (int i = 0; i < count; ++i)
        s += u"，"_s + piece;
    return s;
}

}  // namespace

class TestKeywords : public QObject {
    Q_OBJECT

private slots:
    // U is the comma count and N the frequency. From two commas up, the count is the integer part
    // of U/N plus 1: 39/20 = 1.95 gives 2, 40/20 gives 3, and 10/2.5 gives 5. Below two commas the
    // count is 0. An N below 1 is taken as 1, so 4 commas give 5.
    void insertionCount_isUOverNPlusOne_data() {
        QTest::addColumn<int>("commas");
        QTest::addColumn<double>("frequency");
        QTest::addColumn<int>("count");
        QTest::newRow("U=2 N=20") << 2 << 20.0 << 1;
        QTest::newRow("U=39 N=20") << 39 << 20.0 << 2;
        QTest::newRow("U=40 N=20") << 40 << 20.0 << 3;
        QTest::newRow("U=41 N=20") << 41 << 20.0 << 3;
        QTest::newRow("U=10 N=2.5") << 10 << 2.5 << 5;
        QTest::newRow("one comma") << 1 << 1.0 << 0;
        QTest::newRow("no comma") << 0 << 1.0 << 0;
        QTest::newRow("N below 1 counts as 1") << 4 << 0.0 << 5;
    }
    void insertionCount_isUOverNPlusOne() {
        QFETCH(int, commas);
        QFETCH(double, frequency);
        QFETCH(int, count);
        QCOMPARE(insertionCount(commas, frequency), count);
    }

    void draws_redrawEmptyKeywordsAndPositionsOutOfRange() {
        KeywordRows rows = oneKeyword(3, u"SEO"_s);
        rows[1].keyword = u"   "_s;  // only spaces: empty
        // Keyword: rows 1 and 2 are empty, row 4 holds SEO. Position with U=3:
        // 0,0,0 is 0 and 0,0,8 is 8 > 3, so both are drawn again; 0,0,2 is 2.
        ScriptedRandom random({0, 1, 3, 0, 0, 0, 0, 0, 8, 0, 0, 2});
        QCOMPARE(insertKeyword(u"a，b，c，d", rows, 20, random), u"a，b，SEO，c，d"_s);
        QVERIFY(random.done());
        // Three row draws of range 5, then three position draws of three digits each, of range 9,
        // in exactly that order.
        QCOMPARE(random.ranges, (std::vector<int>{5, 5, 5, 9, 9, 9, 9, 9, 9, 9, 9, 9}));
    }

    void keyword_isInsertedUntrimmed() {
        // The row draw 0 finds the keyword, and the digits 0,0,1 give position 1. The keyword
        // lands after the first comma with its spaces kept, followed by a comma of its own.
        ScriptedRandom random({0, 0, 0, 1});
        QCOMPARE(insertKeyword(u"a，b，c", oneKeyword(0, u" SEO "_s), 20, random),
                 u"a， SEO ，b，c"_s);
    }

    void fewerThanTwoCommas_getNoKeyword_butTheKeywordIsStillDrawn() {
        ScriptedRandom random({2});
        // With one comma the count is 0. The row is still drawn once, using up the scripted 2, but
        // no position is drawn and the text stays unchanged.
        QCOMPARE(insertKeyword(u"a，b", oneKeyword(2, u"k"_s), 20, random), u"a，b"_s);
        QVERIFY(random.done());
    }

    void search_startsAtTheOffsetOfThePiecesAndCanFindAnEarlierComma() {
        // Pieces "aaaa","b","c": position 2 gives offset 5, which lies on the
        // second comma; position 1 gives offset 4, the first comma.
        ScriptedRandom random({0, 0, 0, 2, 0, 0, 1});
        // Two commas at frequency 1.5 give 2/1.5 + 1 = 2 insertions. After the row draw 0, they
        // use the positions 0,0,2 and 0,0,1.
        QCOMPARE(insertKeyword(u"aaaa，b，c", oneKeyword(0, u"K"_s), 1.5, random),
                 u"aaaa，K，b，K，c"_s);
    }

    void result_holdsUPlusKCommasAndKKeywords() {
        SeededRandom random(7);
        const QString text = commas(45);
        // 45 commas at frequency 20 give 45/20 + 1 = 3 insertions. Each one adds the keyword and
        // one comma, so the result holds 48 commas.
        const QString out = insertKeyword(text, oneKeyword(4, u"关键"_s), 20, random);
        QCOMPARE(out.count(u"关键"_s), 3);
        QCOMPARE(out.count(u'，'), 45 + 3);
    }

    void positions_neverHoldTheDigit9() {
        SeededRandom random(11);
        const QString text = commas(1000);
        // 1000 commas at frequency 1 give 1000/1 + 1 = 1001 insertions.
        const QString out = insertKeyword(text, oneKeyword(0, u"K"_s), 1, random);
        QCOMPARE(out.count(u'K'), 1001);
        // Every insertion lands before the 889th comma of the original text.
        const QStringList parts = out.split(u'，');
        int originalCommas = 0;
        // The number of original pieces before each K gives the original comma that K follows.
        // Since each drawn digit is 0 to 8, a three-digit position is at most 888.
        for (const QString& part : parts) {
            if (part == u"K")
                QVERIFY(originalCommas < 889);
            else
                ++originalCommas;
        }
    }

    void onlyOneKeywordSet_isAlwaysTheOneInserted() {
        SeededRandom random(3);
        // With a single non-empty row, the redraws always end on it, so each of the 50 runs must
        // insert K.
        for (int run = 0; run < 50; ++run)
            QVERIFY(insertKeyword(commas(4), oneKeyword(1, u"K"_s), 1, random).contains(u'K'));
    }

    void insertion_matchesThePlainWay_onRandomTexts() {
        QRandomGenerator texts(5);
        // Texts of up to 119 characters drawn from a, b, c and a comma that is twice as likely as
        // each letter. A random row holds K, or on every third run a keyword that itself contains
        // a comma. Frequencies run from 1 to 5.875. Two generators with the same seed give both
        // implementations the same draws, so any difference in the order or number of draws shows
        // up as different output.
        for (int run = 0; run < 400; ++run) {
            static const QString alphabet = u"ab，，c"_s;
            QString text;
            const int length = int(texts.bounded(120));
            for (int i = 0; i < length; ++i)
                text += alphabet[int(texts.bounded(alphabet.size()))];
            KeywordRows rows;
            rows[std::size_t(texts.bounded(5))].keyword = run % 3 ? u"K"_s : u"x，y"_s;
            const double frequency = 1 + texts.bounded(40) / 8.0;
            SeededRandom fast{quint64(run)}, plain{quint64(run)};
            QCOMPARE(insertKeyword(text, rows, frequency, fast),
                     zv::test::referenceInsertKeyword(text, rows, frequency, plain));
        }
    }

    void keywordLinks_followTheRowsInOrder_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("fields");  // keyword, link, keyword, link, ...
        QTest::addColumn<QString>("linked");
        // Links wrap every exact occurrence. Rows apply in order over the text already linked, so
        // a later row's keyword can match inside an earlier link's markup.
        QTest::newRow("every occurrence")
            << u"SEO和SEO"_s << QStringList{u"SEO"_s, u"http://a.example/"_s}
            << u"<a href=http://a.example/ target=_blank>SEO</a>和<a href=http://a.example/ "
               u"target=_blank>SEO</a>"_s;
        QTest::newRow("trimmed keyword and link")
            << u"x SEO x"_s << QStringList{u" SEO "_s, u" u "_s}
            << u"x <a href=u target=_blank>SEO</a> x"_s;
        QTest::newRow("empty link leaves the keyword plain")
            << u"SEO"_s << QStringList{u"SEO"_s, u"  "_s} << u"SEO"_s;
        QTest::newRow("empty keyword makes no link")
            << u"SEO"_s << QStringList{QString(), u"u"_s} << u"SEO"_s;
        QTest::newRow("letter case counts")
            << u"seo"_s << QStringList{u"SEO"_s, u"u"_s} << u"seo"_s;
        QTest::newRow("a later row is found inside an earlier link")
            << u"SEO"_s << QStringList{u"SEO"_s, u"u"_s, u"href"_s, u"v"_s}
            << u"<a <a href=v target=_blank>href</a>=u target=_blank>SEO</a>"_s;
    }
    void keywordLinks_followTheRowsInOrder() {
        QFETCH(QString, text);
        QFETCH(QStringList, fields);
        QFETCH(QString, linked);
        KeywordRows rows;
        // Consecutive fields form keyword and link pairs, and row i/2 gets pair i. An odd last
        // field is dropped.
        for (qsizetype i = 0; i + 1 < fields.size(); i += 2)
            rows[std::size_t(i / 2)] = {fields[i], fields[i + 1]};
        QCOMPARE(withKeywordLinks(text, rows), linked);
    }
};

QTEST_GUILESS_MAIN(TestKeywords)
#include "TestKeywords.moc"
