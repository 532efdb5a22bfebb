#include "rewrite/Generate.h"

#include "rewrite/OutputView.h"
#include "rewrite/RegExReplace.h"
#include "settings/Frequency.h"
#include "util/Text.h"
#include "util/Tolerated.h"

namespace zv::rewrite {

namespace {

// What the output editor gives back after being given a text.
QString throughEditor(QString text) {
    return withCrLfBreaks(std::move(text));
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
    GenerateResult result;
    result.output =
        throughEditor(request.perClause ? library.substituteClauses(working, request.threads)
                                        : library.substitute(working, request.threads));
    working.clear();

    if (request.insertKeywords) {
        if (!anyKeyword(request.keywords)) {
            result.outcome = GenerateResult::Outcome::NoKeyword;
            return result;
        }
        tolerated([&] {
            result.output =
                throughEditor(insertKeyword(result.output, request.keywords,
                                            settings::frequencyValue(request.frequency), random));
        });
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
