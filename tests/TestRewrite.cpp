/*
 * Exercises the rewrite engine without a window: regExReplace's tag stripping and its failure on
 * huge input, the text and HTML conversions, and whole rewrites through test::rewriteWith with
 * library rows made by test::row. One data table compares the plain result with the result by
 * words, each case run in both the text and the HTML view, the by-words run using the segmenter
 * built with the program. The other tests fix how tags are stripped, breaks are normalised,
 * keywords are inserted and linked, and that one request rewritten twice gives one output.
 */
#include "RewriteCases.h"
#include "rewrite/OutputView.h"
#include "rewrite/Rewrite.h"
#include "util/RegExReplace.h"

#include <QTest>

using namespace zv;
using namespace zv::rewrite;
using namespace Qt::StringLiterals;

namespace {

using test::rewriteWith;
using test::row;

// A request holding only the source; options, view and protected words keep their defaults.
RewriteRequest request(const QString& source) {
    RewriteRequest r;
    r.source = source;
    return r;
}

using Rows = std::vector<store::ContentRow>;

// Which way of a request's table row: the plain way, or by words.
struct ByWordsCase {
    Rows rows;
    QString source;
    // Copied into the request's options.stripTags.
    bool stripTags = false;
    // Copied into the request's options.perClause.
    bool perClause = false;
    // Copied into the request's protectedWords.
    QStringList protectedWords;
};

// Lets data rows leave out the trailing flags and the protected words.
ByWordsCase byWordsCase(Rows rows, QString source, bool stripTags = false, bool perClause = false,
                        QStringList protectedWords = {}) {
    return {std::move(rows), std::move(source), stripTags, perClause, std::move(protectedWords)};
}

}  // namespace

// Needed so that addColumn and QFETCH can carry the struct.
Q_DECLARE_METATYPE(ByWordsCase)

class TestRewrite : public QObject {
    Q_OBJECT

private slots:
    void regExReplace_deletesTagsOnOneLine_data() {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("result");
        // The lazy .*? stops at the first '>', so "<b>x<i>y" loses each tag on its own and keeps
        // the x.
        const QString tags = u"<.*?>"_s;
        const QString links = u"<a.*?>|</a>"_s;
        QTest::newRow("a tag pair leaves the word") << tags << u"<p class=x>词</p>"_s << u"词"_s;
        QTest::newRow("nearest closing bracket") << tags << u"<b>x<i>y"_s << u"xy"_s;
        // From the '<' to the next '>' goes, so "3 < 5 and 6 > 2" keeps "3 " and " 2": two spaces
        // between.
        QTest::newRow("a comparison loses its middle") << tags << u"3 < 5 and 6 > 2"_s << u"3  2"_s;
        // The tag is not matched across the CR LF, so the text stays whole; the next row shows a
        // lone CR stops it too.
        QTest::newRow("a tag broken by CR LF stays")
            << tags << u"<p\r\nclass=x>t"_s << u"<p\r\nclass=x>t"_s;
        QTest::newRow("a lone CR stops it too") << tags << u"<p\rq>"_s << u"<p\rq>"_s;
        QTest::newRow("entities stay") << tags << u"a&nbsp;b"_s << u"a&nbsp;b"_s;
        // The uppercase link is removed by the lowercase pattern, so the expected result shows
        // matching ignores case.
        QTest::newRow("links in any case") << links << u"<A HREF=x>t</A>"_s << u"t"_s;
        // "<abbr>" begins with "<a", so the first alternative takes it, while "</abbr>" is not
        // "</a>" and stays.
        QTest::newRow("other a-tags lose their opening tag")
            << links << u"<abbr>x</abbr>"_s << u"x</abbr>"_s;
        QTest::newRow("a lone surrogate is just a code unit")
            << tags << u"\xD800<b>x"_s << u"\xD800x"_s;
        QTest::newRow("empty") << tags << QString() << QString();
    }
    void regExReplace_deletesTagsOnOneLine() {
        QFETCH(QString, pattern);
        QFETCH(QString, source);
        QFETCH(QString, result);
        QCOMPARE(regExReplace(source, pattern, u""), result);
    }

    void regExReplace_saysSoWhenTheEngineGivesUp() {
        // Far beyond any article: the engine's limits end the match, and a
        // half-stripped text must not pass for a result.
        const QString huge = u"x<"_s + QString(12'000'000, u'a') + u">y<b>z"_s;
        // The test wants std::runtime_error here rather than a partly stripped string.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, regExReplace(huge, u"<.*?>", u""));
    }

    void views_convertSpacesBreaksAndLinks() {
        KeywordRows rows;
        rows[0] = {u" SEO "_s, u"http://a.example/"_s};
        rows[1] = {u"站 长"_s, u"http://b.example/"_s};
        const QString text = u"a  SEO \r\n站 长\rx\n"_s;
        // Spaces become &nbsp; and CR LF becomes <br>, while the lone CR and LF are left as they
        // are.
        QCOMPARE(textToHtml(text, nullptr), u"a&nbsp;&nbsp;SEO&nbsp;<br>站&nbsp;长\rx\n"_s);
        // " SEO " links only SEO, with its spaces as &nbsp; outside the link; "站 长", with a space
        // inside it, is not linked.
        QCOMPARE(textToHtml(text, &rows),
                 u"a&nbsp;&nbsp;<a href=http://a.example/ target=_blank>SEO</a>&nbsp;<br>"
                 u"站&nbsp;长\rx\n"_s);
        // &nbsp; turns back into a space and <br> into CR LF; the link stays as markup.
        QCOMPARE(htmlToText(u"a&nbsp;<br><a href=u>k</a>"_s), u"a \r\n<a href=u>k</a>"_s);
        // A '<' or '&' that opens nothing, right before what it looks for.
        QCOMPARE(htmlToText(u"<<br>&&nbsp;<b<br>&nbsp"_s), u"<\r\n& <b\r\n&nbsp"_s);
        // Without links the round trip gives back the text exactly, lone CR and LF included.
        QCOMPARE(htmlToTextWithoutLinks(textToHtml(text, &rows)), text);
        // textToHtml leaves a literal &nbsp; and <br> as they are, so going back turns them into a
        // space and CR LF: the round trip is not exact for such text.
        QCOMPARE(htmlToTextWithoutLinks(textToHtml(u"x&nbsp;<br>y"_s, nullptr)), u"x \r\ny"_s);
    }

    void workedExample_inBothModes() {
        const std::vector<store::ContentRow> rows{row(u"面对"_s, u"面临"_s),
                                                  row(u"挫折"_s, u"困难"_s)};
        auto r = request(u"面对挫折，面对\r\n"_s);
        QCOMPARE(rewriteWith(r, rows).output, u"面临困难，面临\r\n"_s);
        r.options.perClause = true;
        // Per clause the example gives the same output as the whole-text way.
        QCOMPARE(rewriteWith(r, rows).output, u"面临困难，面临\r\n"_s);
    }

    // 按词替换 on the real segmenter: the plain result, and the one by words
    // with the occurrences it left inside words.
    void byWords_replacesOnlyWholeWords_data() {
        QTest::addColumn<ByWordsCase>("given");
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("byWords");
        QTest::addColumn<qsizetype>("skipped");
        const Rows permit{row(u"许可"_s, u"答应"_s)};
        // Plain way, 大 gives 有年夜量, then 有年 gives 丰年夜量; by words 大 inside 大量 is skipped, so 有年
        // never appears and one is counted.
        const Rows large{row(u"大"_s, u"年夜"_s), row(u"有年"_s, u"丰年"_s)};
        QTest::newRow("a word inside a longer one")
            << byWordsCase(permit, u"未本地化许可证。"_s) << u"未本地化答应证。"_s
            << u"未本地化许可证。"_s << qsizetype(1);
        QTest::newRow("the same word standing alone")
            << byWordsCase(permit, u"我们许可你使用。"_s) << u"我们答应你使用。"_s
            << u"我们答应你使用。"_s << qsizetype(0);
        QTest::newRow("a later row across a replacement and its neighbour")
            << byWordsCase(large, u"有大量文档"_s) << u"丰年夜量文档"_s << u"有大量文档"_s
            << qsizetype(1);
        QTest::newRow("a later row takes a replacement whole, with the word before it")
            << byWordsCase({row(u"软件"_s, u"程式"_s), row(u"本程式"_s, u"本程序"_s)},
                           u"本软件很好"_s)
            << u"本程序很好"_s << u"本程序很好"_s << qsizetype(0);
        // 式很 would split 程式 from 本 and join it to 很, so by words it is skipped while the plain way
        // gives 本程式不好.
        QTest::newRow("but not a part of it joined to the next word")
            << byWordsCase({row(u"软件"_s, u"程式"_s), row(u"式很"_s, u"式不"_s)}, u"本软件很好"_s)
            << u"本程式不好"_s << u"本程式很好"_s << qsizetype(1);
        QTest::newRow("protected words stay as they are")
            << byWordsCase({row(u"自由"_s, u"自在"_s), row(u"软件"_s, u"程序"_s)}, u"自由和软件"_s,
                           false, false, {u"自由"_s})
            << u"自由和程序"_s << u"自由和程序"_s << qsizetype(0);
        QTest::newRow("the words of the article after its tags are stripped")
            << byWordsCase(permit, u"<b>许可</b>证"_s, true) << u"答应证"_s << u"许可证"_s
            << qsizetype(1);
        QTest::newRow("tags kept bound the words")
            << byWordsCase(permit, u"<b>许可</b>证"_s) << u"<b>答应</b>证"_s << u"<b>答应</b>证"_s
            << qsizetype(0);
        // By words, 大 in 大量 and 许可 in 许可证 are skipped and the lone 许可 is replaced: two skipped.
        QTest::newRow("per clause")
            << byWordsCase({row(u"大"_s, u"年夜"_s), row(u"许可"_s, u"答应"_s)},
                           u"有大量，许可证，许可"_s, false, true)
            << u"有年夜量，答应证，答应"_s << u"有大量，许可证，答应"_s << qsizetype(2);
        // Characters outside the Basic Multilingual Plane, two code units each, must not throw the
        // word bounds off.
        QTest::newRow("characters beyond the first plane")
            << byWordsCase(permit, u"😀许可证😀许可"_s) << u"😀答应证😀答应"_s << u"😀许可证😀答应"_s
            << qsizetype(1);
    }
    void byWords_replacesOnlyWholeWords() {
        QFETCH(ByWordsCase, given);
        QFETCH(QString, plain);
        QFETCH(QString, byWords);
        QFETCH(qsizetype, skipped);
        // One segmenter from the build directory, used for both views of the case.
        const auto segmenter = programSegmenter(QStringLiteral(ZV_BUILD_DIR));
        // Each case runs in the text view and the HTML view; shown converts the expected text for
        // the HTML one.
        for (const bool htmlView : {false, true}) {
            test::TracedRequest r(request(given.source));
            r.options.stripTags = given.stripTags;
            r.options.perClause = given.perClause;
            r.protectedWords = given.protectedWords;
            r.htmlView = htmlView;
            const auto shown = [&](const QString& text) {
                return htmlView ? textToHtml(text, nullptr) : text;
            };
            const RewriteResult plainResult = rewriteWith(r, given.rows);
            QCOMPARE(plainResult.output, shown(plain));
            // Without a segmenter the figures say not by words and count nothing skipped.
            QVERIFY(!plainResult.figures.byWords);
            QCOMPARE(plainResult.figures.skippedInsideWords, 0);
            // Setting the segmenter on the same request turns on the by-words way.
            r.segmenter = segmenter;
            const RewriteResult result = rewriteWith(r, given.rows);
            QCOMPARE(result.output, shown(byWords));
            QVERIFY(result.figures.byWords);
            QCOMPARE(result.figures.skippedInsideWords, skipped);
        }
    }

    void stripTags_thenRenderAsText() {
        auto r = request(u"<p>词</p>&nbsp;<br>3 < 5 and 6 > 2"_s);
        r.options.stripTags = true;
        // Tags and <br> go, &nbsp; becomes a space, and "3 < 5 and 6 > 2" loses its middle: "词 3
        // 2".
        QCOMPARE(rewriteWith(r).output, u"词 3  2"_s);
        r.options.stripTags = false;
        // Without stripping, tags stay and &nbsp; and <br> still turn into a space and CR LF.
        QCOMPARE(rewriteWith(r).output, u"<p>词</p> \r\n3 < 5 and 6 > 2"_s);
    }

    void htmlView_rendersEverySpaceAndBreak() {
        auto r = request(u"<b class=x>a b</b>\r\nc"_s);
        r.htmlView = true;
        // Even the space inside the tag becomes &nbsp;, and CR LF becomes <br>.
        QCOMPARE(rewriteWith(r).output, u"<b&nbsp;class=x>a&nbsp;b</b><br>c"_s);
    }

    void loneBreaks_comeOutAsTheEditorShowsThem() {
        // A lone LF and a lone CR both come out as CR LF.
        QCOMPARE(rewriteWith(request(u"a\nb\rc"_s)).output, u"a\r\nb\r\nc"_s);
    }

    void noKeyword_endsTheRunWithTheSubstitutedTextUnrendered() {
        auto r = request(u"a b，c，d"_s);
        r.options.insertKeywords = true;
        r.htmlView = true;
        r.options.keywords[2] = {u"   "_s, u"http://a.example/"_s};
        const auto result = rewriteWith(r, {row(u"c"_s, u"C"_s)});
        // A keyword of only spaces ends the run as NoKeyword; the substitution c→C is kept but the
        // output is not turned into HTML, though htmlView is set.
        QCOMPARE(result.outcome, RewriteResult::Outcome::NoKeyword);
        QCOMPARE(result.output, u"a b，C，d"_s);
    }

    void keywords_areInsertedThenLinkedInHtmlView() {
        auto r = request(u"一，二，三"_s);
        r.options.insertKeywords = true;
        r.htmlView = true;
        r.options.keywords[4] = {u"关键"_s, u"http://k.example/"_s};
        const auto result = rewriteWith(r);
        QCOMPARE(result.outcome, RewriteResult::Outcome::Done);
        QCOMPARE(result.output.count(u"<a href=http://k.example/ target=_blank>关键</a>"_s), 1);
        // The source has two '，' and the output three, so the inserted keyword comes with one more
        // comma.
        QCOMPARE(result.output.count(u'，'), 3);  // U + K
    }

    void oneComma_getsNoKeyword_butExistingKeywordsAreLinked() {
        auto r = request(u"SEO，x"_s);
        r.options.insertKeywords = true;
        r.htmlView = true;
        r.options.keywords[0] = {u"SEO"_s, u"u"_s};
        // With one comma no keyword is inserted, yet SEO, already in the text, is still linked.
        QCOMPARE(rewriteWith(r).output, u"<a href=u target=_blank>SEO</a>，x"_s);
    }

    void sameSeed_sameResult() {
        auto r = request(QString(u"字，"_s).repeated(200));
        r.options.insertKeywords = true;
        r.options.keywords[0] = {u"甲"_s, {}};
        r.options.keywords[3] = {u"乙"_s, {}};
        // Two rewrites of one request give the same output, so where keywords land in 200 clauses
        // does not vary between runs.
        QCOMPARE(rewriteWith(r).output, rewriteWith(r).output);
    }
};

// No GUI is needed; only strings and the engine are tested.
QTEST_GUILESS_MAIN(TestRewrite)
#include "TestRewrite.moc"
