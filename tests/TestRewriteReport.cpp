#include "ReferenceRewrite.h"
#include "RewriteCases.h"
#include "rewrite/Rewrite.h"
#include "rewrite/Spans.h"
#include "util/Text.h"

#include <QRandomGenerator>
#include <QTest>

using namespace zv;
using namespace zv::rewrite;
using namespace Qt::StringLiterals;
using Rows = std::vector<store::ContentRow>;
using Kind = RewriteSpan::Kind;

namespace {

using test::demoRows;
using test::kDemoArticle;
using test::rewriteWith;
using test::row;
using test::TracedRequest;

TracedRequest reporting(const QString& source) {
    TracedRequest r;
    r.source = source;
    return r;
}

QString textOf(const RewriteResult& result, const RewriteSpan& span) {
    return result.textView.mid(span.begin, span.size());
}

// Words, texts and keywords over a small alphabet with commas, spaces and
// line breaks, so that replacements chain, keywords land inside and beside
// them, and the editor's line-break rule has work to do.
class RandomCase : public test::RandomText {
public:
    using RandomText::RandomText;

    QString text(int maxLength) { return RandomText::text(maxLength, u"aabbcd， x\n\r"_s); }
    Rows rows() {
        Rows rows;
        for (int i = int(random_.bounded(10)); i > 0; --i)
            rows.push_back({text(3), text(4)});
        return rows;
    }
    TracedRequest request() {
        TracedRequest r = reporting(withCrLfBreaks(text(60)));
        r.options.perClause = random_.bounded(2) == 0;
        r.htmlView = random_.bounded(3) == 0;
        r.options.insertKeywords = random_.bounded(2) == 0;
        r.options.frequency = 1 + random_.bounded(3);
        r.options.keywords[int(random_.bounded(5))].keyword = u"k"_s + text(2);
        QStringList protectedWords;
        for (int i = int(random_.bounded(3)); i > 0; --i)
            protectedWords << text(3);
        r.protectedWords = protectedWords;
        return r;
    }
    quint32 seed() { return random_.generate(); }
};

// A failing case, line breaks shown.
QString describe(quint32 seed, const RewriteRequest& r, const RewriteResult& result) {
    QString d = u"seed %1, source \"%2\", text view \"%3\", spans"_s.arg(seed).arg(r.source,
                                                                                   result.textView);
    for (const RewriteSpan& s : result.spans)
        d += u" [%1,%2)<-[%3,%4)"_s.arg(s.begin).arg(s.end).arg(s.sourceBegin).arg(s.sourceEnd);
    return d.replace(u"\r"_s, u"\\r"_s).replace(u"\n"_s, u"\\n"_s);
}

}  // namespace

class TestRewriteReport : public QObject {
    Q_OBJECT

private slots:
    void workedExample_spansAndFigures() {
        const auto result = rewriteWith(reporting(kDemoArticle), demoRows());
        QCOMPARE(result.textView, result.output);
        const RewriteFigures& f = result.figures;
        QCOMPARE(f.replacements, 19);
        QCOMPARE(f.entries, 16);
        QCOMPARE(f.keywords, 0);
        QCOMPARE(f.changedUnits, 39);
        QCOMPARE(f.length, 89);
        // The first line: 面临 困难 打败 困难 失利 起点 出发点.
        const std::vector<std::pair<QString, int>> firstLine{
            {u"面临"_s, 0}, {u"困难"_s, 1}, {u"打败"_s, 2},  {u"困难"_s, 1},
            {u"失利"_s, 3}, {u"起点"_s, 5}, {u"出发点"_s, 4}};
        for (std::size_t i = 0; i < firstLine.size(); ++i) {
            QCOMPARE(textOf(result, result.spans[i]), firstLine[i].first);
            QCOMPARE(result.spans[i].row, firstLine[i].second);
            QCOMPARE(result.spans[i].kind, Kind::Replacement);
        }
        QCOMPARE(replayed(kDemoArticle, result.textView, result.spans), result.textView);
    }

    // Whatever the options, asking for a report never changes the output;
    // and the spans, replayed on the article, give the text view's text
    // (after the editor's line-break rule, which the replay knows nothing of).
    void aReport_leavesTheOutputAlone_andReplaysToIt() {
        for (quint32 seed = 1; seed <= 2000; ++seed) {
            RandomCase random(seed);
            const Rows rows = random.rows();
            TracedRequest r = random.request();
            const quint32 draws = random.seed();
            RewriteResult with, without;
            try {
                with = rewriteWith(r, rows, draws);
            } catch (const MissingReplacementError&) {
                continue;
            }
            const RewriteRequest plain = r;  // untraced
            without = rewriteWith(plain, rows, draws);
            QCOMPARE(with.output, without.output);
            QVERIFY2(withCrLfBreaks(replayed(r.source, with.textView, with.spans)) == with.textView,
                     qPrintable(describe(seed, r, with)));
            qsizetype keywordUnits = 0;
            for (const RewriteSpan& span : with.spans) {
                QVERIFY(span.begin <= span.end && span.end <= with.textView.size());
                if (span.kind == Kind::Keyword)
                    keywordUnits += span.size();
            }
            // "k", up to two units that the line-break rule may each double, "，"
            QVERIFY(keywordUnits <= with.figures.keywords * 6);
        }
    }

    void keywords_areSpansOfTheirOwn_whereverTheyGoIn() {
        TracedRequest r = reporting(QString(u"面对，"_s).repeated(60));
        r.options.insertKeywords = true;
        r.options.frequency = 3;
        r.options.keywords[1].keyword = u"建站"_s;
        const auto result = rewriteWith(r, {row(u"面对"_s, u"面临"_s)});
        QCOMPARE(result.figures.keywords, 21);  // floor(60 / 3) + 1
        qsizetype keywordSpans = 0, keywordUnits = 0;
        for (const RewriteSpan& span : result.spans) {
            if (span.kind != Kind::Keyword)
                continue;
            ++keywordSpans;
            keywordUnits += span.size();
            QCOMPARE(QStringView(result.textView).mid(span.begin, span.size()).count(u"建站，"_s),
                     span.size() / 3);
        }
        QCOMPARE(keywordUnits, 21 * 3);  // "建站，" each time, some landing together
        QVERIFY(keywordSpans >= 1);
        QCOMPARE(result.figures.replacements, 60);
        QCOMPARE(replayed(r.source, result.textView, result.spans), result.textView);
    }

    void theEditorsLineBreaks_moveTheSpans_data() {
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("spanText");
        QTest::newRow("a lone LF in a replacement")
            << u"x\ny"_s << u"a，w，b"_s << u"a，x\r\ny，b"_s << u"x\r\ny"_s;
        QTest::newRow("a lone CR at its end")
            << u"x\r"_s << u"aw\r\nb"_s << u"ax\r\n\r\nb"_s << u"x\r\n"_s;
        QTest::newRow("a lone LF at its start") << u"\ny"_s << u"aw"_s << u"a\r\ny"_s << u"\r\ny"_s;
        QTest::newRow("the LF of a pair whose CR it replaced")
            << u"x"_s << u"a\r\nb"_s.replace(u"\r"_s, u"w"_s) << u"ax\r\nb"_s << u"x\r"_s;
    }
    void theEditorsLineBreaks_moveTheSpans() {
        QFETCH(QString, replacement);
        QFETCH(QString, source);
        QFETCH(QString, output);
        QFETCH(QString, spanText);
        const auto result = rewriteWith(reporting(source), {row(u"w"_s, replacement)});
        QCOMPARE(result.output, output);
        QCOMPARE(result.spans.size(), std::size_t(1));
        QCOMPARE(textOf(result, result.spans[0]), spanText);
        QCOMPARE(withCrLfBreaks(replayed(source, result.textView, result.spans)), output);
    }

    // The text view turns "&nbsp;" into a space and "<br>" into a line break;
    // a span that such a stretch overlaps takes in what it became.
    void theTextViewsRendering_movesTheSpans() {
        // "&nbsp;" and "<br>" made half of a replacement, half of the article
        const auto result =
            rewriteWith(reporting(u"wsp;abr>c"_s), {row(u"w"_s, u"x&nb"_s), row(u"a"_s, u"A<"_s)});
        QCOMPARE(result.output, u"x A\r\nc"_s);
        QCOMPARE(result.textView, result.output);
        QCOMPARE(result.spans.size(), std::size_t(2));
        QCOMPARE(textOf(result, result.spans[0]), u"x "_s);
        QCOMPARE(textOf(result, result.spans[1]), u"A\r\n"_s);
        const auto plain = rewriteWith(reporting(u"w&nbsp;a <br>b"_s), {row(u"w"_s, u"x"_s)});
        QCOMPARE(plain.output, u"x a \r\nb"_s);
        QCOMPARE(textOf(plain, plain.spans[0]), u"x"_s);
    }

    // The brand and the keywords of the settings panel, protected: no
    // pair touches them, while the same words elsewhere are rewritten.
    void protectedWords_stayAsTheyAre_inBothModes() {
        const Rows rows{row(u"自由"_s, u"自在"_s), row(u"软件"_s, u"硬件"_s),
                        row(u"优化"_s, u"改良"_s), row(u"网站"_s, u"站点"_s)};
        TracedRequest r = reporting(u"自由软件让网站优化更自由，软件也要优化，网站优化。"_s);
        r.protectedWords = {u"自由软件"_s, u"网站优化"_s};
        for (const bool perClause : {false, true}) {
            r.options.perClause = perClause;
            const auto result = rewriteWith(r, rows);
            QCOMPARE(result.output, u"自由软件让网站优化更自在，硬件也要改良，网站优化。"_s);
            QCOMPARE(result.figures.replacements, 3);
            QCOMPARE(replayed(r.source, result.textView, result.spans), result.output);
        }
        r.protectedWords = {};
        r.options.perClause = false;
        QCOMPARE(rewriteWith(r, rows).output,
                 u"自在硬件让站点改良更自在，硬件也要改良，站点改良。"_s);
    }

    // A protected word is a barrier: no word that overlaps it matches, also
    // when it is only part of that word.
    void aProtectedStretch_isABarrier() {
        TracedRequest r = reporting(u"甲乙丙乙丙"_s);
        r.protectedWords = {u"甲乙"_s};
        QCOMPARE(rewriteWith(r, {row(u"乙丙"_s, u"X"_s)}).output, u"甲乙丙X"_s);
        r.protectedWords = {u"乙"_s};
        QCOMPARE(rewriteWith(r, {row(u"乙丙"_s, u"X"_s), row(u"丙"_s, u"Y"_s)}).output,
                 u"甲乙Y乙Y"_s);
    }

    // A keyword goes in after a full-width comma; one inside a protected
    // word is passed over for the next, so the word stays whole.
    void aKeyword_neverSplitsAProtectedWord() {
        TracedRequest r = reporting(u"丙甲，丁，戊，己，庚，辛"_s);
        r.options.insertKeywords = true;
        r.options.keywords[0] = {u"KW"_s, QString()};
        r.options.frequency = 1;
        bool splitWhenNotProtected = false;
        for (quint32 seed = 1; seed <= 40; ++seed) {
            r.protectedWords = {};
            splitWhenNotProtected |= !rewriteWith(r, {}, seed).output.contains(u"甲，丁，戊，己"_s);
            r.protectedWords = {u"甲，丁，戊，己"_s};
            const auto result = rewriteWith(r, {}, seed);
            QVERIFY2(result.output.contains(u"甲，丁，戊，己"_s), qPrintable(result.output));
            QCOMPARE(replayed(r.source, result.textView, result.spans), result.output);
        }
        QVERIFY(splitWhenNotProtected);
        // Long enough that the text is cut into pieces, which many
        // insertions then split again.
        r.source = u"丙甲，丁，戊，己，庚，辛"_s.repeated(2000);
        const auto result = rewriteWith(r, {});
        QVERIFY(result.figures.keywords > 5000);
        QCOMPARE(result.output.count(u"甲，丁，戊，己"_s), 2000);
    }

    void keywordInsertions_joinWhereTheyMeet() {
        KeywordInsertions made;
        made.note(2, 3);  // into "ab，cd": after the comma
        made.note(5, 3);  // right after the first insertion
        made.note(1, 2);  // before both
        made.note(8, 1);  // inside the joined block
        const std::vector<Edit> edits = made.edits();
        QCOMPARE(made.count, 4);
        QCOMPARE(edits.size(), std::size_t(2));
        QCOMPARE(edits[0].at, 1);
        QCOMPARE(edits[0].inserted, 2);
        QCOMPARE(edits[1].at, 2);
        QCOMPARE(edits[1].inserted, 7);
    }

    // A row's replacements move the spans as the one sweep for every case
    // moves them, whether they lie apart from every span (the short way) or
    // overlap, touch and hold spans, empty ones too; the spans themselves
    // made by rows, keywords and changes of form in turn.
    void replacements_moveTheSpansAsTheSweepDoes() {
        QRandomGenerator random(11);
        const auto randomEdits = [&random](qsizetype length, bool insertions) {
            std::vector<Edit> edits;
            for (qsizetype at = random.bounded(4); at < length;) {
                const qsizetype removed =
                    insertions ? 0 : std::min<qsizetype>(random.bounded(0, 4), length - at);
                edits.push_back({at, removed, random.bounded(0, 4)});
                at += removed + random.bounded(removed == 0 ? 1 : 0, 9);
            }
            return edits;
        };
        for (int round = 0; round < 3000; ++round) {
            Spans spans;
            qsizetype length = 30 + random.bounded(30);
            for (std::int32_t step = 0; step < 8; ++step) {
                const int what = random.bounded(4);
                const EditKind kind = what == 0   ? EditKind{EditKind::Keyword}
                                      : what == 1 ? EditKind{EditKind::Rendering}
                                                  : EditKind{EditKind::Replacement, step};
                const std::vector<Edit> edits = randomEdits(length, kind.what == EditKind::Keyword);
                Spans swept = spans;
                sweptEdits(swept, edits, kind);
                applyEdits(spans, edits, kind);
                QVERIFY2(spans == swept, qPrintable(u"round %1, step %2"_s.arg(round).arg(step)));
                for (const Edit& e : edits)
                    length += e.inserted - e.removed;
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestRewriteReport)
#include "TestRewriteReport.moc"
