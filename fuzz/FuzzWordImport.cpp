// A word list file as users have them, or as anything might look: decoded,
// read in any form, with either duplicate policy. Besides crashes, the
// plan's promises are checked: every pair planned is trimmed and non-empty,
// no word is planned twice, line numbers are real lines, and the pairs
// written out again read back as the same pairs.
#include "FuzzInput.h"
#include "store/WordExport.h"
#include "store/WordImport.h"
#include "util/Text.h"

#include <fuzzer/FuzzedDataProvider.h>
#include <QSet>
#include <cstdlib>

using namespace zv;
using namespace zv::store;

namespace {

bool plannedWell(const ContentRow& row) {
    return row.conText && row.contentKey && !row.conText->isEmpty() && !row.contentKey->isEmpty() &&
           trimSpaces(*row.conText) == *row.conText &&
           trimSpaces(*row.contentKey) == *row.contentKey;
}

void checkPlan(const ImportPlan& plan, std::size_t lines) {
    QSet<QString> words;
    for (const auto* rows : {&plan.additions, &plan.replacements})
        for (const ContentRow& row : *rows) {
            fuzz::require(plannedWell(row));
            fuzz::require(!words.contains(*row.conText));
            words.insert(*row.conText);
        }
    for (const ImportLine& bad : plan.badLines)
        fuzz::require(bad.number >= 1 && std::size_t(bad.number) <= lines);
}

// Written out in the plan's form and read back, the additions come back.
void checkRoundTrip(const ImportPlan& plan) {
    const ExportResult out = exportPairs(plan.additions, {plan.form, TextEncoding::Utf8, {}});
    if (!out.problems.empty())
        return;  // a word holding the separator of a form forced on it
    ImportOptions options;
    options.form = plan.form;
    const ImportPlan again = planImport(out.bytes, {}, options);
    fuzz::require(again.badLines.empty() && again.additions.size() == plan.additions.size());
    for (std::size_t i = 0; i < plan.additions.size(); ++i)
        fuzz::require(again.additions[i].conText == plan.additions[i].conText &&
                      again.additions[i].contentKey == plan.additions[i].contentKey);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    FuzzedDataProvider data(bytes, size);
    ImportOptions options;
    if (data.ConsumeBool())
        options.form = kPairForms[data.ConsumeIntegralInRange<std::size_t>(0, 4)];
    options.duplicates = data.ConsumeBool() ? DuplicatePolicy::Replace : DuplicatePolicy::Skip;
    QSet<QString> existing;
    if (data.ConsumeBool())
        existing.insert(QString::fromUtf8(data.ConsumeRandomLengthString(8)));
    const std::string rest = data.ConsumeRemainingBytesAsString();
    const QByteArray file(rest.data(), qsizetype(rest.size()));
    ImportPlan plan;
    try {
        plan = planImport(file, existing, options);
    } catch (const NotTextError&) {
        return 0;
    }
    checkPlan(plan, std::max<std::size_t>(1, linesOf(decodeText(file).text).size()));
    if (options.duplicates == DuplicatePolicy::Skip && existing.isEmpty())
        checkRoundTrip(plan);
    return 0;
}
