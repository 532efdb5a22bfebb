// A word list file as users have them, or as anything might look: decoded,
// read in any form, with either duplicate policy. Besides crashes, the
// plan's promises are checked: every pair planned is trimmed and non-empty,
// no word is planned twice, line numbers are real lines, and the pairs
// written out again read back as the same pairs. The file decoded as it is
// read, in blocks of any size, comes to what its bytes decoded whole come to.
#include "FuzzInput.h"
#include "store/WordExport.h"
#include "store/WordImport.h"
#include "util/Text.h"
#include "util/TextCodec.h"

#include <fuzzer/FuzzedDataProvider.h>
#include <sys/mman.h>
#include <unistd.h>
#include <QSet>
#include <cstdlib>
#include <functional>

using namespace zv;
using namespace zv::store;

namespace {

bool plannedWell(PlannedPair pair) {
    return !pair.word.isEmpty() && !pair.replacement.isEmpty() &&
           spacesTrimmed(pair.word) == pair.word &&
           spacesTrimmed(pair.replacement) == pair.replacement;
}

// Every word planned once, and found again as the addition it is (or as no
// addition, for a replacement).
void checkPlan(const ImportPlan& plan, std::size_t lines) {
    QSet<QString> words;
    const auto check = [&](PlannedPair pair, std::optional<std::size_t> addition) {
        fuzz::require(plannedWell(pair));
        fuzz::require(!words.contains(pair.word.toString()));
        fuzz::require(plan.additionOf(pair.word) == addition);
        words.insert(pair.word.toString());
    };
    for (std::size_t i = 0; i < plan.additions().size(); ++i)
        check(plan.additions()[i], i);
    for (const PlannedPair pair : plan.replacements())
        check(pair, std::nullopt);
    for (const ImportLine& bad : plan.badLines())
        fuzz::require(bad.number >= 1 && std::size_t(bad.number) <= lines);
}

std::vector<ContentRow> rowsOf(const ImportPlan& plan) {
    std::vector<ContentRow> rows;
    for (const PlannedPair pair : plan.additions())
        rows.push_back({pair.word.toString(), pair.replacement.toString()});
    return rows;
}

// Written out in the plan's form and read back, the additions come back.
void checkRoundTrip(const ImportPlan& plan) {
    const std::vector<ContentRow> rows = rowsOf(plan);
    const ExportResult out = exportPairs(rows, {plan.form(), TextEncoding::Utf8, {}});
    if (!out.problems.empty())
        return;  // a word holding the separator of a form forced on it
    ImportOptions options;
    options.form = plan.form();
    const ImportPlan again = planImport(out.bytes, {}, options);
    fuzz::require(again.badLines().empty() && again.additions().size() == rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
        fuzz::require(again.additions()[i].word == *rows[i].conText &&
                      again.additions()[i].replacement == *rows[i].contentKey);
}

// The bytes as a regular file in memory, named by a path.
QString asFile(const QByteArray& bytes) {
    static const int fd = ::memfd_create("word-list", 0);
    fuzz::require(fd >= 0 && ::ftruncate(fd, 0) == 0 &&
                  ::pwrite(fd, bytes.constData(), std::size_t(bytes.size()), 0) == bytes.size());
    return QStringLiteral("/proc/self/fd/%1").arg(fd);
}

// A decoded text, or why the bytes were refused.
struct Reading {
    QString refusal;
    DecodedText decoded;
};

Reading readingBy(const std::function<DecodedText()>& decode) {
    try {
        return {{}, decode()};
    } catch (const NotTextError& e) {
        return {e.reason(), {}};
    }
}

bool sameReading(const Reading& a, const Reading& b) {
    return a.refusal == b.refusal && a.decoded.text == b.decoded.text &&
           a.decoded.encoding == b.decoded.encoding &&
           a.decoded.lineBreaks == b.decoded.lineBreaks &&
           a.decoded.malformed == b.decoded.malformed;
}

// Blocks of one byte cut at every place; three bytes cut UTF-16 units.
void checkDecodedAsRead(const QByteArray& file, std::optional<TextEncoding> told) {
    const QString path = asFile(file);
    const Reading whole = readingBy([&] { return decodeText(file, told, Malformed::Keep); });
    for (const qsizetype block : {1, 3}) {
        const auto asRead = [&] {
            return decodeTextFile(path, kMaxWordListBytes, told, Malformed::Keep, block);
        };
        fuzz::require(sameReading(readingBy(asRead), whole));
    }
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
    checkDecodedAsRead(file, std::nullopt);
    // An encoding told as well, one of them by the file's size, so that the
    // inputs of the corpus keep their meaning.
    constexpr TextEncoding kTold[] = {TextEncoding::Utf8,    TextEncoding::Utf8WithBom,
                                      TextEncoding::Utf16Le, TextEncoding::Utf16Be,
                                      TextEncoding::Gb18030, TextEncoding::Gbk};
    checkDecodedAsRead(file, kTold[std::size_t(file.size()) % std::size(kTold)]);
    ImportPlan plan;
    try {
        plan = planImport(file, existing, options);
    } catch (const NotTextError&) {
        return 0;
    }
    // Decoded as the plan decodes, keeping UTF-16 that is not whole.
    const DecodedText decoded = decodeText(file, std::nullopt, Malformed::Keep);
    checkPlan(plan, std::max<std::size_t>(1, linesOf(decoded.text).size()));
    if (options.duplicates == DuplicatePolicy::Skip && existing.isEmpty())
        checkRoundTrip(plan);
    return 0;
}
