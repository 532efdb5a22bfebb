#include "rewrite/Rewrite.h"

#include "rewrite/OutputView.h"
#include "util/RegExReplace.h"
#include "util/Text.h"

namespace zv::rewrite {

namespace {

// What the output editor gives back after being given a text; the spans in
// it carried along, when there are any.
QString throughEditor(QString text, Spans* spans = nullptr) {
    return spans ? withCrLfBreaksCarrying(std::move(text), *spans)
                 : withCrLfBreaks(std::move(text));
}

void noteReport(RewriteResult& result, QString textView, Spans spans, int keywords) {
    const RewriteFigures byWords = result.figures;
    result.figures = figuresOf(spans, textView.size(), keywords);
    result.figures.byWords = byWords.byWords;
    result.figures.skippedInsideWords = byWords.skippedInsideWords;
    result.textView = std::move(textView);
    result.spans = std::move(spans);
}

// Tag stripping and substitution, the first steps of either way. The source
// is taken over, not copied, and each step replaces the text of the one
// before; a step that changes nothing copies nothing. So a long article is
// held about twice at most. With `spans`, what substitution put where, and
// the article those spans' sources refer to.
QString substituted(RewriteRequest& request, const SubstitutionLibrary& library,
                    RewriteFigures& figures, Spans* spans = nullptr, QString* article = nullptr) {
    QString working = std::move(request.source);
    if (request.options.stripTags)
        working = regExReplace(working, u"<.*?>", u"");
    const std::vector<TextRange> frozen = request.protectedWords.stretchesIn(working);
    PassOptions options;
    options.threads = request.threads;
    options.frozen = frozen;
    options.spans = spans;
    WordBoundaries words;
    if (request.segmenter) {
        words = request.segmenter->boundaries(working, request.threads);
        options.wordBoundaries = &words;
        options.skippedInsideWords = &figures.skippedInsideWords;
        figures.byWords = true;
    }
    QString output =
        throughEditor(request.options.perClause ? library.substituteClauses(working, options)
                                                : library.substitute(working, options),
                      spans);
    if (article)
        *article = std::move(working);
    return output;
}

// The keyword phase on the substituted text. Protected words are taken as
// the output holds them: a keyword never splits one.
QString withKeywords(const QString& output, const RewriteRequest& request, RandomSource& random,
                     KeywordInsertions* insertions = nullptr) {
    return insertKeyword(output, request.options.keywords, request.options.frequency, random,
                         insertions, request.protectedWords.stretchesIn(output));
}

QString rendered(QString output, const RewriteRequest& request) {
    return throughEditor(request.htmlView
                             ? textToHtml(std::move(output), request.options.insertKeywords
                                                                 ? &request.options.keywords
                                                                 : nullptr)
                             : htmlToText(std::move(output)));
}

}  // namespace

RewriteResult rewrite(RewriteRequest request, const SubstitutionLibrary& library,
                      RandomSource& random) {
    RewriteResult result;
    result.output = substituted(request, library, result.figures);
    if (request.options.insertKeywords) {
        if (lacksKeyword(request.options)) {
            result.outcome = RewriteResult::Outcome::NoKeyword;
            return result;
        }
        result.output = throughEditor(withKeywords(result.output, request, random));
    }
    result.output = rendered(std::move(result.output), request);
    return result;
}

RewriteResult rewriteTraced(RewriteRequest request, const SubstitutionLibrary& library,
                            RandomSource& random) {
    RewriteResult result;
    Spans spans;
    result.output = substituted(request, library, result.figures, &spans, &result.article);
    int keywordsInserted = 0;
    if (request.options.insertKeywords) {
        if (lacksKeyword(request.options)) {
            result.outcome = RewriteResult::Outcome::NoKeyword;
            noteReport(result, result.output, std::move(spans), 0);
            return result;
        }
        KeywordInsertions insertions;
        QString inserted = withKeywords(result.output, request, random, &insertions);
        applyEdits(spans, insertions.edits(), {EditKind::Keyword});
        keywordsInserted = insertions.count;
        result.output = throughEditor(std::move(inserted), &spans);
    }
    // The text view's rendering, spans and all; in text view it is the
    // output itself.
    QString shown = result.output;
    shown = throughEditor(htmlToText(std::move(shown), &spans), &spans);
    noteReport(result, std::move(shown), std::move(spans), keywordsInserted);
    if (!request.htmlView) {
        result.output = result.textView;
        return result;
    }
    result.output = rendered(std::move(result.output), request);
    return result;
}

QString missingReplacementMessage(const QString& word) {
    return QStringLiteral("词库中的原词“%1”没有替换词").arg(word);
}

}  // namespace zv::rewrite
