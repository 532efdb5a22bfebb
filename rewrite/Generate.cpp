#include "rewrite/Generate.h"

#include "rewrite/OutputView.h"
#include "settings/Frequency.h"
#include "util/RegExReplace.h"
#include "util/Text.h"
#include "util/Tolerated.h"

namespace zv::rewrite {

namespace {

// What the output editor gives back after being given a text; the spans in
// it carried along, when there are any.
QString throughEditor(QString text, Spans* spans = nullptr) {
    return spans ? withCrLfBreaksCarrying(std::move(text), *spans)
                 : withCrLfBreaks(std::move(text));
}

void noteReport(GenerateResult& result, QString textView, Spans spans, int keywords) {
    const RewriteFigures byWords = result.figures;
    result.figures = figuresOf(spans, textView.size(), keywords);
    result.figures.byWords = byWords.byWords;
    result.figures.skippedInsideWords = byWords.skippedInsideWords;
    result.textView = std::move(textView);
    result.spans = std::move(spans);
}

}  // namespace

GenerateRequest requestFor(const settings::PanelValues& panel, bool htmlView) {
    GenerateRequest request;
    request.stripTags = panel.switches[0];
    request.insertKeywords = panel.switches[1];
    request.perClause = panel.switches[2];
    request.htmlView = htmlView;
    request.keywords = keywordRowsOf(panel);
    request.frequency = panel.frequency;
    return request;
}

GenerateResult generate(GenerateRequest request, const SubstitutionLibrary& library,
                        RandomSource& random) {
    // The source is taken over, not copied, and each step replaces the text
    // of the one before; a step that changes nothing copies nothing. So a
    // long article is held about twice at most.
    QString working = std::move(request.source);
    if (request.stripTags)
        working = regExReplace(working, u"<.*?>", u"");
    const std::vector<TextRange> frozen = request.protectedWords.stretchesIn(working);
    GenerateResult result;
    Spans spans;
    Spans* const tracked = request.report ? &spans : nullptr;
    PassOptions options;
    options.threads = request.threads;
    options.frozen = frozen;
    options.spans = tracked;
    WordBoundaries words;
    if (request.segmenter) {
        words = request.segmenter->boundaries(working, request.threads);
        options.wordBoundaries = &words;
        options.skippedInsideWords = &result.figures.skippedInsideWords;
        result.figures.byWords = true;
    }
    result.output = throughEditor(request.perClause ? library.substituteClauses(working, options)
                                                    : library.substitute(working, options),
                                  tracked);
    if (tracked)
        result.article = working;
    working.clear();
    words = {};

    int keywordsInserted = 0;
    if (request.insertKeywords) {
        if (!anyKeyword(request.keywords)) {
            result.outcome = GenerateResult::Outcome::NoKeyword;
            if (tracked)
                noteReport(result, result.output, std::move(spans), 0);
            return result;
        }
        tolerated([&] {
            KeywordInsertions insertions;
            // The protected words as the output holds them: a keyword never
            // splits one.
            QString inserted = insertKeyword(result.output, request.keywords,
                                             settings::frequencyValue(request.frequency), random,
                                             tracked ? &insertions : nullptr,
                                             request.protectedWords.stretchesIn(result.output));
            if (tracked)
                applyEdits(spans, insertions.edits(), {EditKind::Keyword});
            keywordsInserted = insertions.count;
            result.output = throughEditor(std::move(inserted), tracked);
        });
    }
    if (tracked) {
        // The text view's rendering, spans and all; in text view it is the
        // output itself.
        QString shown = result.output;
        tolerated([&] { shown = throughEditor(htmlToText(std::move(shown), &spans), &spans); });
        noteReport(result, std::move(shown), std::move(spans), keywordsInserted);
        if (!request.htmlView) {
            result.output = result.textView;
            return result;
        }
    }
    tolerated([&] {
        result.output = throughEditor(
            request.htmlView
                ? textToHtml(result.output, request.insertKeywords ? &request.keywords : nullptr)
                : htmlToText(result.output));
    });
    return result;
}

}  // namespace zv::rewrite
