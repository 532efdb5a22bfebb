#include "rewrite/Generate.h"

#include "rewrite/OutputView.h"
#include "rewrite/RegExReplace.h"
#include "settings/Frequency.h"
#include "util/Text.h"
#include "util/Tolerated.h"

namespace zv::rewrite {

namespace {

// What the output editor gives back after being given a text.
QString throughEditor(QStringView text) {
    return withCrLfBreaks(text);
}

}  // namespace

GenerateResult generate(const GenerateRequest& request, const SubstitutionLibrary& library,
                        RandomSource& random) {
    QString working = request.source;
    if (request.stripTags)
        working = regExReplace(working, u"<.*?>", u"");
    GenerateResult result;
    result.output = throughEditor(request.perClause ? library.substituteClauses(working)
                                                    : library.substitute(working));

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
