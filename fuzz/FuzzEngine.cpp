// The rewrite against the plain row-by-row way of doing the same:
// tag stripping, substitution in both modes, keyword insertion and both
// views. Then once more with a report and protected words: the output must
// be the one the plain way gives with those words' stretches left alone,
// and the spans, replayed on the article, must give the text view. Any
// difference, or a crash, is a finding. The report's run goes by words now
// and then, on the real segmenter's boundaries of the article, against the
// labelled plain pass given the same boundaries.
#include "FuzzInput.h"
#include "ReferenceRewrite.h"
#include "rewrite/OutputView.h"
#include "rewrite/Rewrite.h"
#include "util/RegExReplace.h"
#include "util/Text.h"

#include <cstdio>
#include <cstdlib>
#include <optional>

using namespace zv;

namespace {

// Now and then Chinese, so that the segmenter's dictionary has words to find.
QStringView alphabetOf(FuzzedDataProvider& data) {
    return data.ConsumeBool() ? QStringView(u"aab，c <>\n\r")
                              : QStringView(u"许可证有大量年a，<>\n\r");
}

std::vector<store::ContentRow> rows(FuzzedDataProvider& data, QStringView alphabet) {
    std::vector<store::ContentRow> out(data.ConsumeIntegralInRange<std::size_t>(0, 12));
    for (auto& row : out) {
        if (data.ConsumeIntegralInRange(0, 30) > 0)
            row.conText = fuzz::smallText(data, 4, alphabet);
        if (data.ConsumeIntegralInRange(0, 40) > 0)
            row.contentKey = fuzz::smallText(data, 4, alphabet);
    }
    return out;
}

// The segmenter's boundaries as the reference takes them: a flag a position.
std::vector<bool> flagsOf(const rewrite::WordBoundaries& boundaries) {
    std::vector<bool> flags(std::size_t(boundaries.textSize() + 1));
    for (qsizetype i = 0; i <= boundaries.textSize(); ++i)
        flags[std::size_t(i)] = boundaries.at(i);
    return flags;
}

rewrite::RewriteRequest request(FuzzedDataProvider& data) {
    rewrite::RewriteRequest r;
    r.options.stripTags = data.ConsumeBool();
    r.options.insertKeywords = data.ConsumeBool();
    r.options.perClause = data.ConsumeBool();
    r.htmlView = data.ConsumeBool();
    for (auto& row : r.options.keywords) {
        row.keyword = fuzz::smallText(data, 3, u"k ，a");
        row.link = fuzz::smallText(data, 3, u"u a");
    }
    r.options.frequency = data.ConsumeIntegralInRange(0, 40);
    return r;
}

// The operation done the plain way, from the same request and draws.
QString plainGenerate(const rewrite::RewriteRequest& request,
                      const std::vector<store::ContentRow>& rows, rewrite::RandomSource& random,
                      bool& noKeyword) {
    QString text = request.source;
    if (request.options.stripTags)
        text = regExReplace(text, u"<.*?>", u"");
    text = withCrLfBreaks(request.options.perClause ? test::referenceClauses(rows, text)
                                                    : test::referencePass(rows, text));
    noKeyword = request.options.insertKeywords && !rewrite::anyKeyword(request.options.keywords);
    if (noKeyword)
        return text;
    if (request.options.insertKeywords)
        text = withCrLfBreaks(test::referenceInsertKeyword(
            text, request.options.keywords, std::max(1, int(request.options.frequency)), random));
    return withCrLfBreaks(request.htmlView
                              ? rewrite::textToHtml(text, request.options.insertKeywords
                                                              ? &request.options.keywords
                                                              : nullptr)
                              : rewrite::htmlToText(text));
}

[[noreturn]] void differ(const char* what, const QString& engine, const QString& plain) {
    std::fprintf(stderr, "%s differs:\n engine: %s\n plain:  %s\n", what,
                 engine.toUtf8().constData(), plain.toUtf8().constData());
    std::abort();
}

// The plain labelled pass with protected stretches, on the whole text or on
// each clause with the stretches' parts that fall into it.
QString plainWithFrozen(const std::vector<store::ContentRow>& library, const QString& text,
                        const std::vector<rewrite::TextRange>& frozen, bool perClause,
                        const std::vector<bool>* boundaries, qsizetype& skipped) {
    if (!perClause)
        return test::referencePassLabelled(library, text, frozen, boundaries, &skipped).text();
    QStringList out;
    qsizetype start = 0;
    for (QStringView clause : rewrite::clausesOf(text)) {
        std::vector<rewrite::TextRange> local;
        for (const rewrite::TextRange& range : frozen)
            if (range.end > start && range.begin < start + clause.size())
                local.push_back({std::max(range.begin, start) - start,
                                 std::min(range.end, start + clause.size()) - start});
        std::optional<std::vector<bool>> own;
        if (boundaries)
            own.emplace(boundaries->begin() + start,
                        boundaries->begin() + start + clause.size() + 1);
        out << test::referencePassLabelled(library, clause.toString(), local, own ? &*own : nullptr,
                                           &skipped)
                   .text();
        start += clause.size() + 1;
    }
    return out.join(QChar(0xFF0C));
}

// Whether some replacement or keyword went into a protected stretch of the
// article: a replacement whose source overlaps one, or a keyword put in
// strictly inside one.
const rewrite::RewriteSpan* intoProtected(const rewrite::Spans& spans,
                                          const std::vector<rewrite::TextRange>& frozen) {
    for (const rewrite::RewriteSpan& span : spans)
        for (const rewrite::TextRange& f : frozen) {
            const bool inside = span.sourceEnd > span.sourceBegin
                                    ? span.sourceBegin < f.end && f.begin < span.sourceEnd
                                    : f.begin < span.sourceBegin && span.sourceBegin < f.end;
            if (inside)
                return &span;
        }
    return nullptr;
}

// The same request, its article in the editor's form, with a report and
// protected words. With the words' stretches left alone, the substituted
// text is the plain labelled pass's; the report never changes the output;
// and the spans put on the article give the text view, the editor's
// line-break rule aside.
void checkReport(rewrite::RewriteRequest r, const std::vector<store::ContentRow>& library,
                 const rewrite::SubstitutionLibrary& compiled, std::uint64_t seed,
                 FuzzedDataProvider& data) {
    // As the window and the command line give it: every line break CR LF.
    r.source = withCrLfBreaks(r.source);
    QStringList protectedWords;
    for (int i = data.ConsumeIntegralInRange(0, 2); i > 0; --i)
        protectedWords << fuzz::smallText(data, 3);
    r.protectedWords = protectedWords;
    if (data.ConsumeBool())
        r.segmenter = rewrite::programSegmenter(QStringLiteral(ZV_BUILD_DIR));
    rewrite::RewriteResult with, without;
    try {
        rewrite::SeededRandom random(seed);
        with = rewrite::rewriteTraced(r, compiled, random);
    } catch (const rewrite::MissingReplacementError&) {
        return;
    }
    rewrite::SeededRandom random(seed);
    without = rewrite::rewrite(r, compiled, random);
    if (with.output != without.output)
        differ("the output with a report", with.output, without.output);
    const auto frozen = r.protectedWords.stretchesIn(with.article);
    if (!r.options.insertKeywords) {
        std::optional<std::vector<bool>> boundaries;
        if (r.segmenter)
            boundaries = flagsOf(r.segmenter->boundaries(with.article));
        qsizetype skipped = 0;
        const QString substituted =
            withCrLfBreaks(plainWithFrozen(library, with.article, frozen, r.options.perClause,
                                           boundaries ? &*boundaries : nullptr, skipped));
        if (!substituted.contains(u"&nbsp;") && !substituted.contains(u"<br>") &&
            substituted != with.textView)
            differ("the output with protected words", with.textView, substituted);
        if (skipped != with.figures.skippedInsideWords)
            differ("the occurrences left inside words",
                   QString::number(with.figures.skippedInsideWords), QString::number(skipped));
    }
    if (const rewrite::RewriteSpan* span = intoProtected(with.spans, frozen))
        differ("a protected word", with.textView.mid(span->begin, span->size()),
               with.article.mid(span->sourceBegin, span->sourceEnd - span->sourceBegin));
    if (!with.article.contains(u'&') && !with.article.contains(u'<') &&
        withCrLfBreaks(rewrite::replayed(with.article, with.textView, with.spans)) != with.textView)
        differ("the replayed spans", rewrite::replayed(with.article, with.textView, with.spans),
               with.textView);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    FuzzedDataProvider data(bytes, size);
    const QStringView alphabet = alphabetOf(data);
    const auto library = rows(data, alphabet);
    rewrite::RewriteRequest r = request(data);
    const std::uint64_t seed = data.ConsumeIntegral<std::uint32_t>();
    r.source = fuzz::smallText(data, 400, alphabet);

    QString engine, plain;
    bool engineFailed = false, plainFailed = false, noKeyword = false;
    rewrite::RewriteResult result;
    const rewrite::SubstitutionLibrary compiled(library);
    try {
        rewrite::SeededRandom random(seed);
        result = rewrite::rewrite(r, compiled, random);
    } catch (const rewrite::MissingReplacementError&) {
        engineFailed = true;
    }
    try {
        rewrite::SeededRandom random(seed);
        plain = plainGenerate(r, library, random, noKeyword);
    } catch (const rewrite::MissingReplacementError&) {
        plainFailed = true;
    }
    if (engineFailed != plainFailed)
        differ("a missing replacement", engineFailed ? QStringLiteral("failed") : result.output,
               plainFailed ? QStringLiteral("failed") : plain);
    if (engineFailed)
        return 0;
    if (noKeyword != (result.outcome == rewrite::RewriteResult::Outcome::NoKeyword))
        differ("the keyword check", result.output, plain);
    if (result.output != plain)
        differ("the output", result.output, plain);
    checkReport(r, library, compiled, seed, data);
    return 0;
}
