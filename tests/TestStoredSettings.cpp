/*
 * Checks how stored keyword and seting rows become panel field and switch assignments, and how the
 * panel's values become rewrite options. The two row tests feed a table through
 * keywordFieldAssignments or switchAssignments and compare the whole returned vector, so the order
 * and the count of assignments both matter. The last test fills a PanelValues by hand and calls
 * rewriteOptionsOf twice, with two different switch sets. It checks the frequency parse, the
 * pairing of each keyword with its link, and the mapping of each switch to its option.
 */
#include "settings/PanelValues.h"
#include "settings/StoredSettings.h"

#include <QTest>

using namespace zv;
using namespace zv::settings;
using namespace Qt::StringLiterals;
using store::KeyRow;
using store::SetingRow;

using Assignments = std::vector<FieldAssignment>;
using Switches = std::vector<SwitchAssignment>;

// Gathers the three option flags in switch order (stripTags, insertKeywords, perClause), so one ==
// can compare them with the panel's switches.
std::array<bool, 3> switchesOf(const rewrite::RewriteOptions& options) {
    return {options.stripTags, options.insertKeywords, options.perClause};
}
// Registers the row and assignment vectors with Qt's meta-type system, so QTest::addColumn and
// QFETCH can carry them.
Q_DECLARE_METATYPE(std::vector<zv::store::KeyRow>)
Q_DECLARE_METATYPE(std::vector<zv::store::SetingRow>)
Q_DECLARE_METATYPE(Assignments)
Q_DECLARE_METATYPE(Switches)

namespace {
// A default-constructed field text, used in the tables wherever a column holds no value.
const store::FieldText null;
// Wraps a UTF-16 literal as a field text that holds a value, so table rows read like stored column
// values.
store::FieldText t(const char16_t* text) {
    return QString::fromUtf16(text);
}
// The panel's values by their row: keyword row i's keyword or link, the frequency.
KeywordValue keyword(std::size_t row) {
    return {KeywordValue::Kind::Keyword, row};
}
KeywordValue link(std::size_t row) {
    return {KeywordValue::Kind::Link, row};
}
// The frequency has one field only, so its row is always 0.
KeywordValue frequency() {
    return {KeywordValue::Kind::Frequency, 0};
}

}  // namespace

class TestStoredSettings : public QObject {
    Q_OBJECT

private slots:
    // Ids 1 to 5 pick keyword rows 0 to 4. For example, id "3" gives keyword(2) and link(2), while
    // its frequency "9" gives nothing, because only id 1 sets the frequency.
    void keywordRows_fillTheirFields_data() {
        QTest::addColumn<std::vector<KeyRow>>("rows");
        QTest::addColumn<Assignments>("expected");
        QTest::newRow("rows 1 and 3 only")
            << std::vector<KeyRow>{{t(u"1"), t(u"SEO"), t(u"http://a.example/"), t(u"5")},
                                   {t(u"3"), t(u"站长"), t(u"http://c.example/"), t(u"9")}}
            << Assignments{{keyword(0), u"SEO"_s},
                           {link(0), u"http://a.example/"_s},
                           {frequency(), u"5"_s},
                           {keyword(2), u"站长"_s},
                           {link(2), u"http://c.example/"_s}};
        QTest::newRow("rows in any order, each to its own fields")
            << std::vector<KeyRow>{{t(u"5"), t(u"e"), t(u"E"), null},
                                   {t(u"4"), t(u"d"), t(u"D"), null},
                                   {t(u"2"), t(u"b"), t(u"B"), null}}
            << Assignments{{keyword(4), u"e"_s}, {link(4), u"E"_s},    {keyword(3), u"d"_s},
                           {link(3), u"D"_s},    {keyword(1), u"b"_s}, {link(1), u"B"_s}};
        // Id 6 lies past the five rows, and "abc", "1.5" and a null id name no whole row, so no
        // assignment comes out.
        QTest::newRow("id 6 and non-numbers are ignored")
            << std::vector<KeyRow>{{t(u"6"), t(u"x"), t(u"y"), t(u"1")},
                                   {t(u"abc"), t(u"x"), t(u"y"), t(u"1")},
                                   {t(u"1.5"), t(u"x"), t(u"y"), t(u"1")},
                                   {null, t(u"x"), t(u"y"), t(u"1")}}
            << Assignments{};
        QTest::newRow("null values leave their fields")
            << std::vector<KeyRow>{{t(u"1"), null, null, null}} << Assignments{};
        QTest::newRow("values and id are trimmed")
            << std::vector<KeyRow>{{t(u" 1 "), t(u"  关键 词 "), t(u" u "), t(u" 20 ")}}
            << Assignments{{keyword(0), u"关键 词"_s}, {link(0), u"u"_s}, {frequency(), u"20"_s}};
        // Empty strings still assign, unlike nulls; the "3" in the frequency column is dropped
        // because the id is not 1.
        QTest::newRow("ppv counts only in row 1")
            << std::vector<KeyRow>{{t(u"2"), t(u""), t(u""), t(u"3")}}
            << Assignments{{keyword(1), u""_s}, {link(1), u""_s}};
        // "1.0" reads as id 1, and both rows are emitted in input order, so the later keyword is
        // assigned last and stays.
        QTest::newRow("of two rows with one id the later wins")
            << std::vector<KeyRow>{{t(u"1"), t(u"first"), null, null},
                                   {t(u"1.0"), t(u"second"), null, null}}
            << Assignments{{keyword(0), u"first"_s}, {keyword(0), u"second"_s}};
    }
    void keywordRows_fillTheirFields() {
        QFETCH(std::vector<KeyRow>, rows);
        QFETCH(Assignments, expected);
        // Compares the full vector, so an extra, missing or reordered assignment fails.
        QVERIFY(keywordFieldAssignments(rows) == expected);
    }

    // Seting ids 1 to 3 pick switches 0 to 2, and only a num that trims to "1" turns a switch on.
    void setingRows_setTheirSwitches_data() {
        QTest::addColumn<std::vector<SetingRow>>("rows");
        QTest::addColumn<Switches>("expected");
        QTest::newRow("1 checks, 0 unchecks")
            << std::vector<SetingRow>{{t(u"1"), t(u"1")}, {t(u"2"), t(u"0")}, {t(u"3"), t(u"1")}}
            << Switches{{0, true}, {1, false}, {2, true}};
        // A row with a valid id still yields an assignment, false, rather than being skipped.
        QTest::newRow("2, null and text leave a switch off")
            << std::vector<SetingRow>{{t(u"1"), t(u"2")}, {t(u"2"), null}, {t(u"3"), t(u"on")}}
            << Switches{{0, false}, {1, false}, {2, false}};
        QTest::newRow("trimmed num counts")
            << std::vector<SetingRow>{{t(u" 2 "), t(u" 1 ")}} << Switches{{1, true}};
        // Ids 0 and 4 fall outside 1 to 3, and a null id names no switch.
        QTest::newRow("other ids are ignored")
            << std::vector<SetingRow>{{t(u"0"), t(u"1")}, {t(u"4"), t(u"1")}, {null, t(u"1")}}
            << Switches{};
    }
    void setingRows_setTheirSwitches() {
        QFETCH(std::vector<SetingRow>, rows);
        QFETCH(Switches, expected);
        QVERIFY(switchAssignments(rows) == expected);
    }

    // The one way from the panel to a rewrite's options: each switch to its
    // own option, each row's keyword with its own link, the frequency text
    // read as the number its field stands for.
    void panelValues_becomeRewriteOptions_data() {
        QTest::addColumn<QString>("frequencyText");
        QTest::addColumn<double>("frequency");
        QTest::newRow("number") << u"20"_s << 20.0;
        QTest::newRow("decimal") << u"2.5"_s << 2.5;
        // Only the leading number counts: "12abc" gives 12, and text with no leading number gives
        // 0.
        QTest::newRow("trailing text") << u"12abc"_s << 12.0;
        QTest::newRow("no number") << u"abc"_s << 0.0;
    }
    void panelValues_becomeRewriteOptions() {
        QFETCH(QString, frequencyText);
        QFETCH(double, frequency);
        PanelValues values;
        // Indexes 1 and 2 hold an empty keyword or link, yet keyword 4 must stay paired with link
        // 4 rather than shift past the empty entries.
        values.keywords = {u"甲"_s, u""_s, u"丙"_s, u""_s, u"戊"_s};
        values.links = {u"a"_s, u"b"_s, u""_s, u""_s, u"e"_s};
        values.frequency = frequencyText;
        values.switches = {false, true, false};
        rewrite::RewriteOptions options = rewriteOptionsOf(values);
        QCOMPARE(options.frequency, frequency);
        QCOMPARE(options.keywords[1].link, u"b"_s);
        QCOMPARE(options.keywords[4].keyword, u"戊"_s);
        QCOMPARE(options.keywords[4].link, u"e"_s);
        QVERIFY(switchesOf(options) == values.switches);
        // A second, inverted switch set shows that each flag follows its own switch, not just an
        // equal value by chance.
        values.switches = {true, false, true};
        options = rewriteOptionsOf(values);
        QVERIFY(switchesOf(options) == values.switches);
    }
};

QTEST_GUILESS_MAIN(TestStoredSettings)
#include "TestStoredSettings.moc"
