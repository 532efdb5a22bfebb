/*
 * Checks that SubstitutionLibrary, in whole-text and per-clause modes, gives the same output as
 * the row-by-row reference passes in ReferenceRewrite.h. Fixed tables pin down the guard against
 * chained replacements, occurrences a replacement makes across its edges, and places kept in short
 * clauses and in long texts of many chunks. RandomCase libraries and texts then compare engine and
 * reference over thousands of seeds. Further tests run one library over many texts and threads,
 * rewrite by word boundaries with a count of skipped occurrences, set spans beside a labelled
 * reference and replay them, and query AhoCorasick directly.
 */
#include "ReferenceRewrite.h"
#include "RewriteCases.h"
#include "rewrite/AhoCorasick.h"
#include "rewrite/Substitution.h"

#include <QRandomGenerator>
#include <QTest>
#include <thread>

using namespace zv;
using namespace zv::rewrite;
using namespace Qt::StringLiterals;
using Rows = std::vector<store::ContentRow>;
// Registers the row vector with Qt's meta-type system so QTest::addColumn and QFETCH can carry it.
Q_DECLARE_METATYPE(Rows)

namespace {

using test::demoRows;
using test::kDemoArticle;
using test::row;

const QString kDemoOutput =
    u"面临困难时，用勇气去打败困难这是失利的起点，也将会是辉煌的出发点。\r\n"
    u"不管是小我仍是整个民族，通知他们：\"雨后的彩虹，必定预兆着辉煌的今天。\"\r\n"
    u"伴侣，用浅笑去面临困难吧！ \r\n"_s;

// Random words and texts over a small alphabet, so words overlap, chain and
// get created across the edges of replacements; "，" and " " take part.
class RandomCase : public test::RandomText {
public:
    using RandomText::RandomText;
    using RandomText::text;

    QString text(int maxLength) { return text(maxLength, u"aabbcd， x"_s); }

    // A long text that also holds code units no word has, where the engine
    // cuts it into chunks.
    QString longText(int maxLength) { return text(maxLength, u"aabbcd， x。\n"_s); }

    // Builds up to 11 rows. About one word in four may run to 6 units, the rest to 3. About one
    // word in 40 and one replacement in 60 is made null, and about one later row in six reuses an
    // earlier row's word, so the libraries hold duplicate words, null words and missing
    // replacements.
    Rows rows() {
        Rows rows;
        const int count = int(random_.bounded(12));
        for (int i = 0; i < count; ++i) {
            store::FieldText word = text(random_.bounded(4) == 0 ? 6 : 3);
            store::FieldText replacement = text(4);
            if (random_.bounded(40) == 0)
                word.reset();
            if (random_.bounded(60) == 0)
                replacement.reset();
            if (!rows.empty() && random_.bounded(6) == 0)
                word = rows[random_.bounded(int(rows.size()))].conText;  // repeated word
            rows.push_back({word, replacement});
        }
        return rows;
    }
};

// The outcome of a pass as text, a missing replacement shown by its word.
template <typename Pass>
QString outcome(Pass&& pass) {
    // Turning the failure into text lets engine and reference be compared in one QCOMPARE,
    // including which word lacked a replacement.
    try {
        return pass();
    } catch (const MissingReplacementError& e) {
        return u"<missing replacement for "_s + e.word() + u'>';
    }
}

// The result of a pass, or nothing when a row without a replacement applied.
template <typename Pass>
auto attempt(Pass&& pass) -> std::optional<decltype(pass())> {
    // Used where spans or skipped counts are only meaningful for a pass that finished.
    try {
        return pass();
    } catch (const MissingReplacementError&) {
        return std::nullopt;
    }
}

// The runs of labels of the plain pass as spans: begin, end and row.
using Runs = std::vector<std::tuple<qsizetype, qsizetype, int>>;

// Groups consecutive units with the same label into half-open runs shifted by offset, skipping
// units with a negative label, and maps each label to its row through rowOf. For example, labels
// -1,0,0,-1,1 at offset 10 give [11,13) for rowOf[0] and [14,15) for rowOf[1].
Runs runsOf(const test::LabeledText& t, qsizetype offset = 0) {
    Runs runs;
    for (qsizetype i = 0; i < qsizetype(t.units.size());) {
        const int label = t.units[std::size_t(i)].label;
        qsizetype j = i;
        while (j < qsizetype(t.units.size()) && t.units[std::size_t(j)].label == label)
            ++j;
        if (label >= 0)
            runs.emplace_back(offset + i, offset + j, t.rowOf[std::size_t(label)]);
        i = j;
    }
    return runs;
}

// Renders each run as "[begin,end)rN", separated by spaces, for failure messages.
QString describe(const Runs& runs) {
    QStringList parts;
    for (const auto& [begin, end, row] : runs)
        parts << u"[%1,%2)r%3"_s.arg(begin).arg(end).arg(row);
    return parts.join(u' ');
}

// Shows each row as word→replacement, quoting values that are present and writing null for missing
// ones.
QString describe(const Rows& rows) {
    QStringList parts;
    for (const auto& row : rows)
        parts << (row.conText ? u'"' + *row.conText + u'"' : u"null"_s) + u"→" +
                     (row.contentKey ? u'"' + *row.contentKey + u'"' : u"null"_s);
    return parts.join(u", "_s);
}

// The spans that hold text, as runs; empty ones (a word replaced by nothing)
// leave no unit to label.
Runs runsOf(const Spans& spans) {
    Runs runs;
    for (const RewriteSpan& span : spans)
        if (span.size() > 0)
            runs.emplace_back(span.begin, span.end, span.row);
    return runs;
}

// The plain pass per clause, the clauses' runs placed in the joined text;
// by words, each clause with its own stretch of the text's boundaries.
std::pair<QString, Runs> referenceClausesLabelled(const Rows& rows, const QString& text,
                                                  const std::vector<TextRange>& frozen,
                                                  const std::vector<bool>* boundaries = nullptr,
                                                  qsizetype* skipped = nullptr) {
    // start is the clause's offset in the input text; the next clause begins one unit past the
    // previous end, which skips its separator.
    QString out;
    Runs runs;
    qsizetype start = 0;
    for (QStringView clause : clausesOf(text)) {
        std::vector<TextRange> local;
        // Frozen ranges are clipped to the clause and moved to clause-local offsets; for example,
        // [3,8) over a clause at [5,10) becomes [0,3).
        for (const TextRange& range : frozen)
            if (range.end > start && range.begin < start + clause.size())
                local.push_back({std::max(range.begin, start) - start,
                                 std::min(range.end, start + clause.size()) - start});
        // A '，' goes before every clause but the first; testing start as well keeps the separator
        // when the first clause's output is empty.
        if (!out.isEmpty() || start > 0)
            out += u'，';
        std::optional<std::vector<bool>> own;
        // A clause of n units takes n+1 boundary flags, from its first unit through its end.
        if (boundaries)
            own.emplace(boundaries->begin() + start,
                        boundaries->begin() + start + clause.size() + 1);
        const auto labelled = test::referencePassLabelled(rows, clause.toString(), local,
                                                          own ? &*own : nullptr, skipped);
        // Runs are shifted by the output length so far, which is where this clause's output begins
        // in the joined text.
        const Runs clauseRuns = runsOf(labelled, out.size());
        runs.insert(runs.end(), clauseRuns.begin(), clauseRuns.end());
        out += labelled.text();
        start += clause.size() + 1;
    }
    return {out, runs};
}

// A few stretches of the text, sorted and disjoint.
std::vector<TextRange> randomStretches(QRandomGenerator& random, qsizetype size) {
    // Each stretch starts after a gap of 0 to 11 units and is 1 to 4 units long. The loop stops
    // when a stretch would pass size, or by a one-in-three draw, so the list may be empty. For
    // example, with size 10, a gap of 2 and a length of 3 give [2,5), and the next gap starts at
    // 5.
    std::vector<TextRange> ranges;
    for (qsizetype at = 0; at < size;) {
        at += qsizetype(random.bounded(12));
        const qsizetype length = 1 + qsizetype(random.bounded(4));
        if (at + length > size || random.bounded(3) == 0)
            break;
        ranges.push_back({at, at + length});
        at += length;
    }
    return ranges;
}

// Word boundaries for a text: both ends, and a random half of the rest.
std::vector<bool> randomBoundaries(QRandomGenerator& random, qsizetype size) {
    // One flag before each unit plus one at the end; each is set on a one-in-two draw, and then
    // both ends are forced true.
    std::vector<bool> bounds(std::size_t(size + 1));
    for (auto&& bound : bounds)
        bound = random.bounded(2) == 0;
    bounds.front() = bounds.back() = true;
    return bounds;
}

// The engine's form of the reference's flags.
WordBoundaries boundariesOf(const std::vector<bool>& flags) {
    // Sized for the text, one less than the flag count, and only the set flags are marked.
    WordBoundaries bounds(qsizetype(flags.size()) - 1);
    for (std::size_t i = 0; i < flags.size(); ++i)
        if (flags[i])
            bounds.set(qsizetype(i));
    return bounds;
}

}  // namespace

class TestSubstitution : public QObject {
    Q_OBJECT

private slots:
    // Both modes must rebuild the demo article into the same fixed output.
    void workedExample_rewritesTheDemoArticle_inBothModes() {
        const SubstitutionLibrary library(demoRows(false));
        QCOMPARE(library.substitute(kDemoArticle), kDemoOutput);
        QCOMPARE(library.substituteClauses(kDemoArticle), kDemoOutput);
    }

    // With demoRows(true) only the whole-text pass differs: it leaves 起点 where the per-clause pass
    // writes 出发点.
    void workedExample_withEndBeforeStart_cutsTheChainInWholeTextMode() {
        const SubstitutionLibrary library(demoRows(true));
        QCOMPARE(library.substituteClauses(kDemoArticle), kDemoOutput);
        QString expected = kDemoOutput;
        expected.replace(u"辉煌的出发点。"_s, u"辉煌的起点。"_s);
        QCOMPARE(library.substitute(kDemoArticle), expected);
    }

    void guard_data() {
        QTest::addColumn<Rows>("rows");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("wholeText");
        QTest::addColumn<QString>("perClause");
        // With 终点→起点 applied first, the row for 起点 changes neither occurrence; in the other order,
        // both rows apply.
        QTest::newRow("a chain is cut") << Rows{row(u"终点", u"起点"), row(u"起点", u"出发点")}
                                        << u"终点和起点"_s << u"起点和起点"_s << u"起点和起点"_s;
        QTest::newRow("in the other order the chain goes on")
            << Rows{row(u"起点", u"出发点"), row(u"终点", u"起点")} << u"终点和起点"_s
            << u"起点和出发点"_s << u"起点和出发点"_s;
        QTest::newRow("a word inside an applied replacement is skipped")
            << Rows{row(u"起点", u"出发点"), row(u"发点", u"X")} << u"起点，发点"_s
            << u"出发点，发点"_s << u"出发点，X"_s;
        // "p" and "q" both come from replacements, and the row "p q" leaves the text as it is.
        QTest::newRow("a word spanning two replacements is skipped")
            << Rows{row(u"a", u"p"), row(u"b", u"q"), row(u"p q", u"Z")} << u"a b"_s << u"p q"_s
            << u"p q"_s;
        QTest::newRow("a replacement can create an occurrence across its edge")
            << Rows{row(u"ab", u"c"), row(u"cd", u"E")} << u"abd"_s << u"E"_s << u"E"_s;
        QTest::newRow("empty and single-space words never apply")
            << Rows{row(u"", u"X"), row(u" ", u"_")} << u"a b"_s << u"a b"_s << u"a b"_s;
        QTest::newRow("a row without a word never applies")
            << Rows{row(nullptr, u"X"), row(u"a", u"b")} << u"aa"_s << u"bb"_s << u"bb"_s;
        QTest::newRow("letter case counts") << Rows{row(u"SEO", u"优化")} << u"seo Seo SEO"_s
                                            << u"seo Seo 优化"_s << u"seo Seo 优化"_s;
        // "aba" turns each "a" into "aa", and the new "a" units are not matched again.
        QTest::newRow("replacement is not rescanned")
            << Rows{row(u"a", u"aa")} << u"aba"_s << u"aabaa"_s << u"aabaa"_s;
        QTest::newRow("left to right without overlap")
            << Rows{row(u"aa", u"b")} << u"aaa"_s << u"ba"_s << u"ba"_s;
        QTest::newRow("of two rows of one word the first wins")
            << Rows{row(u"a", u"x"), row(u"a", u"y")} << u"a"_s << u"x"_s << u"x"_s;
        QTest::newRow("empty text") << Rows{row(u"a", u"b")} << QString() << QString() << QString();
        QTest::newRow("a final comma stays")
            << Rows{row(u"a", u"b")} << u"a，"_s << u"b，"_s << u"b，"_s;
        QTest::newRow("per clause a replacement blocks only its own clause")
            << Rows{row(u"a", u"b"), row(u"b", u"c")} << u"a，b"_s << u"b，b"_s << u"b，c"_s;
        QTest::newRow("no comma: both modes agree")
            << Rows{row(u"a", u"b"), row(u"b", u"c")} << u"ab"_s << u"bb"_s << u"bb"_s;
    }
    // Both engine modes and both reference passes are held to the same table, so engine and
    // reference are pinned to fixed outputs, not only to each other.
    void guard() {
        QFETCH(Rows, rows);
        QFETCH(QString, text);
        QFETCH(QString, wholeText);
        QFETCH(QString, perClause);
        const SubstitutionLibrary library(rows);
        QCOMPARE(library.substitute(text), wholeText);
        QCOMPARE(library.substituteClauses(text), perClause);
        QCOMPARE(test::referencePass(rows, text), wholeText);
        QCOMPARE(test::referenceClauses(rows, text), perClause);
    }

    // After a replacement only the stretch where a new occurrence could lie
    // is scanned again: these occurrences lie at its far ends.
    void occurrenceMadeByAReplacement_isFound_data() {
        QTest::addColumn<Rows>("rows");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // A word of 301 units, longer than 255.
        const QString longWord = QString(300, u'a') + u'c';
        QTest::newRow("starting well before it")
            << Rows{row(u"q", u"d"), row(u"abcd", u"Z")} << u"xabcqx"_s << u"xZx"_s;
        QTest::newRow("ending well after it")
            << Rows{row(u"q", u"a"), row(u"abcd", u"Z")} << u"xqbcdx"_s << u"xZx"_s;
        QTest::newRow("holding all of it")
            << Rows{row(u"q", u"b"), row(u"abc", u"Z")} << u"aqc"_s << u"Z"_s;
        // q→"" joins "a" and "b" into "ab" across the removed unit.
        QTest::newRow("across an empty one")
            << Rows{row(u"q", u""), row(u"ab", u"Z")} << u"xaqbx"_s << u"xZx"_s;
        // "qb，a" becomes "b，a"; nothing stands left of the emptied spot, so no "ab" forms.
        QTest::newRow("an empty one at the start joins nothing")
            << Rows{row(u"q", u""), row(u"ab", u"Z")} << u"qb，a"_s << u"b，a"_s;
        QTest::newRow("reaching far out on both sides")
            << Rows{row(u"q", u"c"), row(u"aaaaaaaaaacbbbbbbbbbb", u"Z")}
            << u"aaaaaaaaaaqbbbbbbbbbb"_s << u"Z"_s;
        QTest::newRow("longer than 255 units")
            << Rows{row(u"q", u"c"), {longWord, u"Z"_s}} << QString(300, u'a') + u'q' << u"Z"_s;
        // "aaabq" becomes "aaabc", and "abc" is replaced by Z before the "bc" row runs, leaving
        // "aaZ".
        QTest::newRow("as far as its units are in words that long")
            << Rows{row(u"q", u"c"), row(u"abc", u"Z"), row(u"bc", u"Y")} << u"aaabq"_s << u"aaZ"_s;
    }
    void occurrenceMadeByAReplacement_isFound() {
        QFETCH(Rows, rows);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        const SubstitutionLibrary library(rows);
        QCOMPARE(test::referencePass(rows, text), expected);
        QCOMPARE(library.substitute(text), expected);
        // Per clause, the expected value is the reference's own per-clause result, since the table
        // gives only the whole-text outcome.
        QCOMPARE(library.substituteClauses(text), test::referenceClauses(rows, text));
    }

    // A pass over a short clause keeps where each word was noted instead of
    // searching the clause for it: replacements of another length move the
    // place, cut the word there, or make it anew further left.
    void placeKeptInAClause_followsTheReplacementsBeforeIt_data() {
        QTest::addColumn<Rows>("rows");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("a longer replacement before it moves it right")
            << Rows{row(u"a", u"xyz"), row(u"b", u"Q")} << u"ab，ba"_s << u"xyzQ，Qxyz"_s;
        QTest::newRow("a shorter replacement before it moves it left")
            << Rows{row(u"ab", u"x"), row(u"c", u"Q")} << u"abc，cab"_s << u"xQ，Qx"_s;
        QTest::newRow("an empty replacement before it moves it to the start")
            << Rows{row(u"ab", u""), row(u"c", u"Q")} << u"abc"_s << u"Q"_s;
        QTest::newRow("a replacement across it leaves nothing to replace")
            << Rows{row(u"ab", u"xyz"), row(u"bc", u"Q")} << u"abc"_s << u"xyzc"_s;
        QTest::newRow("a replacement makes it anew left of where it was noted")
            << Rows{row(u"q", u"a"), row(u"ab", u"Z")} << u"qb ab"_s << u"Z Z"_s;
        QTest::newRow("of two noted, the left one cut, the right one is found")
            << Rows{row(u"xa", u"y"), row(u"ab", u"Z")} << u"xab ab"_s << u"yb Z"_s;
        QTest::newRow("of two noted, the left one moved, both are replaced")
            << Rows{row(u"x", u"yy"), row(u"ab", u"Z")} << u"xab ab"_s << u"yyZ Z"_s;
        QTest::newRow("of two noted, the right one moved before the place of the left")
            << Rows{row(u"xaab", u"y"), row(u"ab", u"Z")} << u"xaabab"_s << u"yZ"_s;
        QTest::newRow("noted once and overlapping itself, replaced once")
            << Rows{row(u"q", u"xyz"), row(u"aa", u"Z")} << u"qaaa"_s << u"xyzZa"_s;
    }
    void placeKeptInAClause_followsTheReplacementsBeforeIt() {
        QFETCH(Rows, rows);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        const SubstitutionLibrary library(rows);
        QCOMPARE(test::referenceClauses(rows, text), expected);
        QCOMPARE(library.substituteClauses(text), expected);
        // By words, with a word boundary everywhere: the same occurrences count.
        const WordBoundaries everywhere = boundariesOf(std::vector<bool>(text.size() + 1, true));
        PassOptions options;
        options.wordBoundaries = &everywhere;
        QCOMPARE(library.substituteClauses(text, options), expected);
    }

    // A text of many chunks, as a clause of one: a word moved, cut or made
    // anew in its chunk by the replacements before its row, by more of them
    // than a kept place is walked back through, and seen again in a chunk
    // after other chunks, is found where it stands.
    void placeKeptInAChunk_followsTheReplacementsBeforeIt_data() {
        QTest::addColumn<Rows>("rows");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // Parts kept in chunks of their own by runs of units in no word, too
        // long together to be one chunk, and, for the first scan shared
        // among threads, a long tail of them.
        const auto inChunks = [](QStringList parts, qsizetype tail = 0) -> QString {
            return parts.join(QString(130, u'。')) + QString(tail, u'。');
        };
        QTest::newRow("a longer replacement before it moves it right")
            << Rows{row(u"a", u"xyz"), row(u"b", u"Q")} << inChunks({u"ab"_s, u"ba"_s})
            << inChunks({u"xyzQ"_s, u"Qxyz"_s});
        QTest::newRow("a shorter replacement before it moves it left")
            << Rows{row(u"ab", u"x"), row(u"c", u"Q")} << inChunks({u"abc"_s, u"cab"_s})
            << inChunks({u"xQ"_s, u"Qx"_s});
        QTest::newRow("made anew left of its place after it was seen in a later chunk")
            << Rows{row(u"q", u"a"), row(u"ab", u"Z")} << inChunks({u"qb ab"_s, u"ab"_s})
            << inChunks({u"Z Z"_s, u"Z"_s});
        QTest::newRow("made anew right of its place after it was seen in a later chunk")
            << Rows{row(u"q", u"a"), row(u"ab", u"Z")} << inChunks({u"ab qb"_s, u"ab"_s})
            << inChunks({u"Z Z"_s, u"Z"_s});
        QTest::newRow("made anew left of its place in the chunk seen last")
            << Rows{row(u"q", u"a"), row(u"ab", u"Z")} << inChunks({u"ab"_s, u"qb ab"_s})
            << inChunks({u"Z"_s, u"Z Z"_s});
        QTest::newRow("of two noted, the left one cut, the right one is found")
            << Rows{row(u"xa", u"y"), row(u"ab", u"Z")} << inChunks({u"xab ab"_s, u"ab"_s})
            << inChunks({u"yb Z"_s, u"Z"_s});
        QTest::newRow("of two noted, the left one moved, both are replaced")
            << Rows{row(u"x", u"yy"), row(u"ab", u"Z")} << inChunks({u"xab ab"_s, u"ab"_s})
            << inChunks({u"yyZ Z"_s, u"Z"_s});
        QTest::newRow("of two noted, the right one moved before the place of the left")
            << Rows{row(u"xaab", u"y"), row(u"ab", u"Z")} << inChunks({u"xaabab"_s, u"ab"_s})
            << inChunks({u"yZ"_s, u"Z"_s});
        QTest::newRow("more replacements before it than are walked back through")
            << Rows{row(u"c", u"dd"), row(u"ab", u"Z")}
            << inChunks({QString(20, u'c') + u"ab"_s, u"ab"_s})
            << inChunks({QString(40, u'd') + u"Z"_s, u"Z"_s});
        QTest::newRow("twice in a chunk, the first scan shared among threads")
            << Rows{row(u"x", u"yy"), row(u"ab", u"Z")}
            << inChunks({u"xab ab"_s, u"ab ab"_s}, 40000)
            << inChunks({u"yyZ Z"_s, u"Z Z"_s}, 40000);
    }
    void placeKeptInAChunk_followsTheReplacementsBeforeIt() {
        QFETCH(Rows, rows);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        const SubstitutionLibrary library(rows);
        QCOMPARE(test::referencePass(rows, text), expected);
        // The second argument is the thread count; one thread and two must both match the
        // reference.
        QCOMPARE(library.substitute(text, 1u), expected);
        QCOMPARE(library.substitute(text, 2u), expected);
        // By words, with a word boundary everywhere: the same occurrences count.
        const WordBoundaries everywhere = boundariesOf(std::vector<bool>(text.size() + 1, true));
        PassOptions options;
        options.wordBoundaries = &everywhere;
        QCOMPARE(library.substitute(text, options), expected);
    }

    void missingReplacement_failsOnlyWhenItsRowWouldApply() {
        // Rows "b", "zz" and "c" lack a replacement. "ab" passes, since row "b" does not apply
        // there, while in "abc" row "c" applies and throws with its word.
        const SubstitutionLibrary library(
            {row(u"a", u"b"), row(u"b", nullptr), row(u"zz", nullptr), row(u"c", nullptr)});
        QCOMPARE(library.substitute(u"ab"_s), u"bb"_s);  // "b" is in the guard, "zz" absent
        try {
            library.substitute(u"abc"_s);
            QFAIL("no failure");
        } catch (const MissingReplacementError& e) {
            QCOMPARE(e.word(), u"c"_s);
        }
    }

    void bothModes_matchTheRowByRowPass_onRandomLibrariesAndTexts() {
        // Each of 6000 seeds builds its own library and a text of up to 40 units; the failure
        // message holds the seed, so RandomCase(seed) can rebuild the case.
        for (quint32 seed = 1; seed <= 6000; ++seed) {
            RandomCase random(seed);
            const Rows rows = random.rows();
            const QString text = random.text(40);
            const SubstitutionLibrary library(rows);
            const QString whole = outcome([&] { return library.substitute(text); });
            const QString wholeReference = outcome([&] { return test::referencePass(rows, text); });
            const QString clauses = outcome([&] { return library.substituteClauses(text); });
            const QString clausesReference =
                outcome([&] { return test::referenceClauses(rows, text); });
            if (whole != wholeReference || clauses != clausesReference)
                QFAIL(qPrintable(
                    u"seed %1: text \"%2\" whole \"%3\" vs \"%4\", clauses \"%5\" vs \"%6\""_s
                        .arg(seed)
                        .arg(text, whole, wholeReference, clauses, clausesReference)));
        }
    }

    // A library keeps the bookkeeping of ended passes for the next ones:
    // text after text, failed ones among them, and texts on several threads
    // at once, each comes out as it does from a library of its own.
    void oneLibrary_rewritesTextAfterText_asAFreshOneWould() {
        for (quint32 seed = 1; seed <= 40; ++seed) {
            RandomCase random(seed);
            const Rows rows = random.rows();
            std::vector<QString> texts;
            for (int i = 0; i < 60; ++i)
                texts.push_back(i % 10 == 9 ? random.longText(3000) : random.text(40));
            std::vector<QString> expected;
            // The expectations come from the reference before the shared library runs any pass.
            for (const QString& text : texts)
                expected.push_back(outcome([&] { return test::referencePass(rows, text); }) + u'|' +
                                   outcome([&] { return test::referenceClauses(rows, text); }));
            const SubstitutionLibrary library(rows);
            // Joins the whole-text and per-clause outcomes with '|', so one comparison checks
            // both, failures included.
            const auto both = [&](const QString& text) -> QString {
                return outcome([&] { return library.substitute(text, 1u); }) + u'|' +
                       outcome([&] { return library.substituteClauses(text, 1u); });
            };
            for (std::size_t i = 0; i < texts.size(); ++i)
                QCOMPARE(both(texts[i]), expected[i]);
            // Four threads share the library, each taking every fourth text; each writes only its
            // own slots of atOnce.
            std::vector<QString> atOnce(texts.size());
            std::vector<std::thread> threads;
            for (std::size_t t = 0; t < 4; ++t)
                threads.emplace_back([&, t] {
                    for (std::size_t i = t; i < texts.size(); i += 4)
                        atOnce[i] = both(texts[i]);
                });
            for (std::thread& thread : threads)
                thread.join();
            QCOMPARE(atOnce, expected);
        }
    }

    // The words met are kept from text to text up to a bound, then
    // forgotten: a text after one that met more words than that, whose
    // replacements hold words of their own, comes out as from a fresh
    // library.
    void oneLibrary_afterATextOfMoreWordsThanItKeeps_rewritesAsAFreshOneWould() {
        // The first three rows form a chain: the replacement of 甲 holds the words 乙 and 丙.
        Rows rows{row(u"甲", u"乙丙"), row(u"乙", u"丁"), row(u"丙", u"戊")};
        QStringList many;
        // 20000 more distinct words, all present in manyWords, so that text meets more words than
        // the library keeps.
        for (int i = 0; i < 20000; ++i) {
            rows.push_back({u"词%1号"_s.arg(i), u"语%1号"_s.arg(i)});
            many.append(rows.back().conText.value());
        }
        const QString manyWords = many.join(u'，') + u"，甲乙丙"_s;
        const QString chain = u"甲，乙，丙，甲乙"_s;
        const SubstitutionLibrary library(rows);
        // Alternating the texts makes chain follow manyWords both times, and each result is
        // checked against a fresh library.
        for (const QString& text : {manyWords, chain, manyWords, chain}) {
            QCOMPARE(library.substitute(text, 1u), SubstitutionLibrary(rows).substitute(text, 1u));
            QCOMPARE(library.substituteClauses(text, 1u),
                     SubstitutionLibrary(rows).substituteClauses(text, 1u));
        }
        // A last check ties the shared library to the reference as well.
        QCOMPARE(library.substitute(chain, 1u), test::referencePass(rows, chain));
        QCOMPARE(library.substituteClauses(chain, 1u), test::referenceClauses(rows, chain));
    }

    void bothModes_matchTheRowByRowPass_onLongTextsInManyChunks() {
        for (quint32 seed = 1; seed <= 600; ++seed) {
            RandomCase random(seed);
            const Rows rows = random.rows();
            const QString text = random.longText(1500);
            const SubstitutionLibrary library(rows);
            QCOMPARE(outcome([&] { return library.substitute(text); }),
                     outcome([&] { return test::referencePass(rows, text); }));
            QCOMPARE(outcome([&] { return library.substituteClauses(text); }),
                     outcome([&] { return test::referenceClauses(rows, text); }));
            // By words, across the chunks' own boundaries once they change.
            QRandomGenerator pick(seed);
            const std::vector<bool> bounds = randomBoundaries(pick, text.size());
            const WordBoundaries words = boundariesOf(bounds);
            qsizetype skipped = 0, expectedSkipped = 0;
            PassOptions options;
            options.wordBoundaries = &words;
            options.skippedInsideWords = &skipped;
            const auto byWords = attempt([&] { return library.substitute(text, options); });
            const auto expected = attempt([&] {
                return test::referencePassLabelled(rows, text, {}, &bounds, &expectedSkipped)
                    .text();
            });
            QCOMPARE(byWords, expected);
            // The skipped count is compared only when the pass finished.
            if (byWords)
                QCOMPARE(skipped, expectedSkipped);
        }
    }

    // The first scan of a text in many chunks lists what it finds before it
    // links it; past a million findings it links what it has and goes on
    // linking as it finds. Each of 300 words is in a few per cent of the
    // chunks, so a chunk lost from a word's list loses replacements; a
    // replacement may make another of the words, linked on behind its list.
    void wholeText_pastTheFindingsListedAtOnce_matchesTheRowByRowPass() {
        // Each word is two units drawn from a set of 40, so the 300 words share units and some
        // repeat.
        QRandomGenerator pick(7);
        std::vector<QString> words;
        for (int i = 0; i < 300; ++i)
            words.push_back(QString(QChar(0x4E00 + pick.bounded(40))) +
                            QChar(0x4E00 + pick.bounded(40)));
        Rows rows;
        for (const QString& word : words)
            rows.push_back({word, QString(word.back()) + word.front() + u"了"_s});
        QString text;
        // Each chunk is 16 three-unit words plus "。\n", 50 units. 4,000,000 / 50 gives about
        // 80,000 chunks and about 1,280,000 findings.
        while (text.size() < 4'000'000) {  // chunks of about 50 units, 16 words each
            for (int i = 0; i < 16; ++i)
                text += words[std::size_t(pick.bounded(int(words.size())))] + u' ';
            text += u"。\n"_s;
        }
        const QString expected = test::referencePass(rows, text);
        const SubstitutionLibrary library(rows);
        for (const unsigned threads : {1u, 2u})
            QVERIFY(library.substitute(text, threads) == expected);
    }

    // Long texts are shared among threads; the result must not show it.
    void longTexts_giveTheSameResult_onOneThreadAndOnMany() {
        for (quint32 seed = 1; seed <= 40; ++seed) {
            RandomCase random(seed);
            const Rows rows = random.rows();
            const QString text = random.longText(120000);
            QRandomGenerator pick(seed);
            const std::vector<TextRange> frozen = randomStretches(pick, text.size());
            const SubstitutionLibrary library(rows);
            const QString whole = outcome([&] { return test::referencePass(rows, text); });
            const QString clauses = outcome([&] { return test::referenceClauses(rows, text); });
            // oneThread, byWords and byWordsSkipped hold what one thread gave. The thread counts
            // start at 1, so they are set before any comparison.
            Spans oneThread[2];
            const std::vector<bool> bounds = randomBoundaries(pick, text.size());
            const WordBoundaries words = boundariesOf(bounds);
            QString byWords[2];
            qsizetype byWordsSkipped[2] = {0, 0};
            for (const unsigned threads : {1u, 2u, 3u, 8u}) {
                QCOMPARE(outcome([&] { return library.substitute(text, threads); }), whole);
                QCOMPARE(outcome([&] { return library.substituteClauses(text, threads); }),
                         clauses);
                // With protected stretches and spans, as the first thread count gave them.
                Spans spans[2];
                PassOptions options;
                options.threads = threads;
                options.frozen = frozen;
                // The options are shared by both modes, apart from the spans pointer, so each
                // mode's spans land in their own slot.
                options.spans = &spans[0];
                const auto frozenWhole = attempt([&] { return library.substitute(text, options); });
                options.spans = &spans[1];
                const auto frozenClauses =
                    attempt([&] { return library.substituteClauses(text, options); });
                if (threads == 1) {
                    oneThread[0] = spans[0];
                    oneThread[1] = spans[1];
                }
                // Spans must not depend on the thread count.
                QVERIFY(spans[0] == oneThread[0] && spans[1] == oneThread[1]);
                // Replaying the spans on the input must rebuild the output exactly.
                if (frozenWhole)
                    QCOMPARE(replayed(text, *frozenWhole, spans[0]), *frozenWhole);
                if (frozenClauses)
                    QCOMPARE(replayed(text, *frozenClauses, spans[1]), *frozenClauses);
                // By words, as the first thread count gave it.
                qsizetype skipped[2] = {0, 0};
                options.wordBoundaries = &words;
                options.skippedInsideWords = &skipped[0];
                const QString wordsWhole =
                    outcome([&] { return library.substitute(text, options); });
                options.skippedInsideWords = &skipped[1];
                const QString wordsClauses =
                    outcome([&] { return library.substituteClauses(text, options); });
                if (threads == 1) {
                    byWords[0] = wordsWhole;
                    byWords[1] = wordsClauses;
                    byWordsSkipped[0] = skipped[0];
                    byWordsSkipped[1] = skipped[1];
                }
                QCOMPARE(wordsWhole, byWords[0]);
                QCOMPARE(wordsClauses, byWords[1]);
                QCOMPARE(skipped[0], byWordsSkipped[0]);
                QCOMPARE(skipped[1], byWordsSkipped[1]);
            }
        }
    }

    // Of several clauses without a replacement, the first one fails the
    // pass, whichever thread meets it first.
    void perClause_onManyThreads_reportsTheFirstMissingReplacement() {
        QString text;
        // 40000 "ab，" clauses put the two failing clauses at the end of a long text. The library
        // lists y before x, yet x comes first in the text, so the error must name x whichever
        // thread reaches its clause first.
        for (int i = 0; i < 40000; ++i)
            text += u"ab，"_s;
        text += u"x，y"_s;
        const SubstitutionLibrary library(
            {row(u"a", u"c"), row(u"y", nullptr), row(u"x", nullptr)});
        try {
            library.substituteClauses(text, 4);
            QFAIL("no failure");
        } catch (const MissingReplacementError& e) {
            QCOMPARE(e.word(), u"x"_s);
        }
    }

    // What each replacement put where, against the plain pass with every
    // unit labelled; and the spans, replayed on the text, give the output.
    // Rewriting by words too, with random boundaries: the same text and
    // spans, and the same occurrences left inside words.
    void spans_matchThePlainPass_andReplayToTheOutput_data() {
        QTest::addColumn<bool>("byWords");
        QTest::newRow("every occurrence") << false;
        QTest::newRow("by words") << true;
    }
    void spans_matchThePlainPass_andReplayToTheOutput() {
        QFETCH(bool, byWords);
        for (quint32 seed = 1; seed <= 3000; ++seed) {
            RandomCase random(seed);
            const Rows rows = random.rows();
            const QString text = random.text(40);
            QRandomGenerator pick(seed);
            // Odd seeds add protected stretches, even seeds none.
            const std::vector<TextRange> frozen =
                seed % 2 ? randomStretches(pick, text.size()) : std::vector<TextRange>{};
            const std::vector<bool> bounds = randomBoundaries(pick, text.size());
            // The reference gets flags only when rewriting by words; the engine's WordBoundaries
            // is built either way but passed only then.
            const std::vector<bool>* boundaries = byWords ? &bounds : nullptr;
            const WordBoundaries words = boundariesOf(bounds);
            const SubstitutionLibrary library(rows);
            Spans spans;
            qsizetype skipped = 0, expectedSkipped = 0;
            PassOptions options;
            options.frozen = frozen;
            options.spans = &spans;
            options.wordBoundaries = byWords ? &words : nullptr;
            options.skippedInsideWords = &skipped;
            const auto labelled = attempt([&] {
                // The labelled reference returns the output with a row label on each unit, from
                // which the expected runs are made.
                return test::referencePassLabelled(rows, text, frozen, boundaries,
                                                   &expectedSkipped);
            });
            const auto whole = attempt([&] { return library.substitute(text, options); });
            QCOMPARE(whole.has_value(), labelled.has_value());
            if (whole) {
                QVERIFY2(skipped == expectedSkipped,
                         qPrintable(u"seed %1 rows %2 text \"%3\": %4 vs %5"_s.arg(seed)
                                        .arg(describe(rows), text)
                                        .arg(skipped)
                                        .arg(expectedSkipped)));
                QCOMPARE(*whole, labelled->text());
                QVERIFY2(
                    runsOf(spans) == runsOf(*labelled),
                    qPrintable(u"seed %1 rows %2 text \"%3\" out \"%4\": %5 vs %6"_s.arg(seed).arg(
                        describe(rows), text, *whole, describe(runsOf(spans)),
                        describe(runsOf(*labelled)))));
                QCOMPARE(replayed(text, *whole, spans), *whole);
            }
            // The counts are reset so the per-clause pass is measured on its own.
            skipped = expectedSkipped = 0;
            const auto expected = attempt([&] {
                return referenceClausesLabelled(rows, text, frozen, boundaries, &expectedSkipped);
            });
            const auto clauses = attempt([&] { return library.substituteClauses(text, options); });
            QCOMPARE(clauses.has_value(), expected.has_value());
            if (clauses) {
                QCOMPARE(skipped, expectedSkipped);
                QVERIFY2(
                    *clauses == expected->first,
                    qPrintable(u"seed %1 rows %2 text \"%3\": \"%4\" vs \"%5\""_s.arg(seed).arg(
                        describe(rows), text, *clauses, expected->first)));
                QVERIFY2(
                    runsOf(spans) == expected->second,
                    qPrintable(u"seed %1 rows %2 text \"%3\" out \"%4\": %5 vs %6"_s.arg(seed).arg(
                        describe(rows), text, *clauses, describe(runsOf(spans)),
                        describe(expected->second))));
                QCOMPARE(replayed(text, *clauses, spans), *clauses);
            }
        }
    }

    void automaton_findsOverlappingWords() {
        // In "终点和起点" the matches come as word index and end offset, in order of end. At end 5, 起点
        // (0) comes before 点 (1), and the empty word 3 yields no match.
        const std::vector<QStringView> words{u"起点", u"点", u"终点和起", u""};
        const AhoCorasick automaton(words);
        std::vector<std::pair<int, qsizetype>> found;
        automaton.forEachMatch(u"终点和起点",
                               [&](int w, qsizetype end) { found.emplace_back(w, end); });
        const std::vector<std::pair<int, qsizetype>> expected{{1, 2}, {2, 4}, {0, 5}, {1, 5}};
        QVERIFY(found == expected);
    }
};

QTEST_GUILESS_MAIN(TestSubstitution)
#include "TestSubstitution.moc"
