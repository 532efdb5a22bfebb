#include "store/WordImport.h"

#include "store/Store.h"
#include "util/Text.h"

#include <QHashFunctions>
#include <QStringList>
#include <bit>

namespace zv::store {

namespace {

constexpr int kProgressEvery = 4096;

// A slot of the index holds a reference to an addition or, with this bit
// set, a replacement: its position in the low bits, as many as the plan
// needs, and some bits of the word's hash in the bits above, so that most
// other words met on the way are passed without reading them.
constexpr quint32 kReplacement = quint32(1) << 31;
constexpr quint32 kEmptySlot = ~quint32(0);
// Every pair of a word list takes four bytes or more with its line break, so
// one within kMaxWordListBytes has fewer pairs than positions, and no more
// UTF-16 units than 32 bits count.
static_assert(kMaxWordListBytes / 4 + 1 < kReplacement);

std::size_t hashOf(QStringView word) {
    return qHash(word, QHashSeed::globalSeed());
}

// A line to show and save: half a surrogate pair cannot be written to any file.
QString shownWithoutMalformed(QStringView line) {
    QString shown = line.toString();
    for (qsizetype i = 0; i < shown.size(); ++i) {
        if (shown[i].isHighSurrogate() && i + 1 < shown.size() && shown[i + 1].isLowSurrogate())
            ++i;
        else if (shown[i].isSurrogate())
            shown[i] = QChar::ReplacementCharacter;
    }
    return shown;
}

}  // namespace

// The first separator from a pair's line start is the line's own: a word
// holds no line break.
QStringView ImportPlan::wordAt(quint32 line) const {
    const QStringView rest = QStringView(text_).sliced(line);
    return spacesTrimmed(rest.first(rest.indexOf(separatorOf(form_))));
}

QStringView ImportPlan::replacementAt(quint32 line) const {
    const QStringView rest = QStringView(text_).sliced(line);
    return spacesTrimmed(lineFrom(rest, rest.indexOf(separatorOf(form_)) + 1));
}

PlannedPair ImportPlan::itemOf(Planned planned) const {
    return {wordAt(planned.wordLine), replacementAt(planned.replacementLine)};
}

ImportLine ImportPlan::itemOf(const BadLine& bad) const {
    const QStringView line = lineFrom(text_, bad.start);
    return {
        bad.number,
        bad.problem == LineProblem::NotWholeUtf16 ? shownWithoutMalformed(line) : line.toString(),
        lineProblemText(bad.problem, form_)};
}

quint32 ImportPlan::positionMask() const {
    return (quint32(1) << positionBits_) - 1;
}

QStringView ImportPlan::wordOf(quint32 reference) const {
    const std::vector<Planned>& planned = reference & kReplacement ? replacements_ : additions_;
    return wordAt(planned[reference & positionMask()].wordLine);
}

ImportPlan::Planned& ImportPlan::plannedOf(quint32 reference) {
    std::vector<Planned>& planned = reference & kReplacement ? replacements_ : additions_;
    return planned[reference & positionMask()];
}

ImportPlan::Place ImportPlan::placeOf(QStringView word) const {
    const std::size_t hash = hashOf(word);
    const quint32 hashMask = ~positionMask() & ~kReplacement;
    const quint32 hashBits = (quint32(hash / index_.size()) << positionBits_) & hashMask;
    std::size_t slot = hash % index_.size();
    for (quint32 held; (held = index_[slot]) != kEmptySlot; slot = (slot + 1) % index_.size())
        if ((held & hashMask) == hashBits && wordOf(held) == word)
            break;
    return {slot, hashBits};
}

// Made once, for as many words as the lines that could be pairs, so that it
// never grows: growing would hold the old index and the new at once. At
// most 70% full, linear probing looks at few slots for each word. The
// positions take the fewest bits that never make a slot look empty.
void ImportPlan::sizeIndexFor(qsizetype words) {
    positionBits_ = std::bit_width(quint32(words));
    index_.assign(std::size_t(words) * 10 / 7 + 1, kEmptySlot);
}

std::optional<std::size_t> ImportPlan::additionOf(QStringView word) const {
    if (index_.empty())
        return std::nullopt;
    const quint32 held = index_[placeOf(word).slot];
    if (held == kEmptySlot || held & kReplacement)
        return std::nullopt;
    return held & positionMask();
}

// Reads a file's lines into a plan one by one.
class ImportPlan::Builder {
public:
    Builder(DecodedText decoded, const ImportOptions& options, const QSet<QString>& existing)
        : existing_(existing), malformed_(std::move(decoded.malformed)) {
        plan_.text_ = std::move(decoded.text);
        plan_.encoding_ = decoded.encoding;
        const SeparatorCounts separators = separatorCounts(plan_.text_);
        plan_.form_ = options.form.value_or(detectPairForm(separators));
        plan_.duplicates_ = options.duplicates;
        plan_.sizeIndexFor(linesHolding(separators, plan_.form_));
    }

    ImportPlan read(const Progress& progress) && {
        const QString& text = plan_.text_;
        LineCursor lines(text);
        int number = 0;
        while (const auto line = lines.next()) {
            if (progress && number % kProgressEvery == 0 &&
                !progress(line->data() - text.constData(), text.size()))
                throw Cancelled();
            take(*line, ++number);
        }
        return std::move(plan_);
    }

private:
    void take(QStringView line, int number) {
        const auto start = quint32(line.data() - plan_.text_.constData());
        if (holdsMalformed(start, line.size())) {
            plan_.badLines_.push_back({start, number, LineProblem::NotWholeUtf16});
            return;
        }
        const PairLine pair = readPairLine(line, plan_.form_);
        if (pair.kind == PairLine::Kind::Pair)
            place(pair.word, start, number);
        else if (pair.kind == PairLine::Kind::Bad)
            plan_.badLines_.push_back({start, number, pair.problem});
    }

    // Whether the line holds a unit the decoder could not read whole; the
    // positions are ascending, as the lines come.
    bool holdsMalformed(qsizetype start, qsizetype length) {
        while (nextMalformed_ < malformed_.size() && malformed_[nextMalformed_] < start)
            ++nextMalformed_;
        return nextMalformed_ < malformed_.size() && malformed_[nextMalformed_] < start + length;
    }

    void place(QStringView word, quint32 line, int number) {
        const Place place = plan_.placeOf(word);
        quint32& slot = plan_.index_[place.slot];
        // Raw data: a look-up needs no copy of the word.
        if (slot != kEmptySlot ||
            existing_.contains(QString::fromRawData(word.data(), word.size()))) {
            plan_.duplicateLines_.push_back(number);
            if (plan_.duplicates_ == DuplicatePolicy::Replace)
                replace(slot, place.hashBits, line);
            return;
        }
        slot = quint32(plan_.additions_.size()) | place.hashBits;
        plan_.additions_.push_back({line, line});
    }

    // A later line wins: the pair it replaces is the one planned last.
    void replace(quint32& slot, quint32 hashBits, quint32 line) {
        if (slot != kEmptySlot) {
            plan_.plannedOf(slot).replacementLine = line;
            return;
        }
        slot = quint32(plan_.replacements_.size()) | hashBits | kReplacement;
        plan_.replacements_.push_back({line, line});
    }

    ImportPlan plan_;
    const QSet<QString>& existing_;
    std::vector<qsizetype> malformed_;
    std::size_t nextMalformed_ = 0;
};

ImportPlan ImportPlan::of(DecodedText decoded, const QSet<QString>& existingWords,
                          const ImportOptions& options, const Progress& progress) {
    // The plan refers into the text with 32-bit positions; every reader
    // refuses a longer input before it comes here, and no encoding read
    // makes more code units than bytes.
    if (decoded.text.size() > kMaxWordListBytes)
        throw std::length_error("a word list longer than kMaxWordListBytes");
    return Builder(std::move(decoded), options, existingWords).read(progress);
}

ImportPlan planImport(QByteArray bytes, const QSet<QString>& existingWords,
                      const ImportOptions& options, const Progress& progress) {
    if (bytes.size() > kMaxWordListBytes)
        throw std::length_error("a word list longer than kMaxWordListBytes");
    DecodedText decoded = decodeText(bytes, options.encoding, Malformed::Keep);
    bytes = QByteArray();  // only the text is needed from here on
    return ImportPlan::of(std::move(decoded), existingWords, options, progress);
}

QString planSummary(const ImportPlan& plan) {
    const auto duplicates = qsizetype(plan.duplicateLines().size());
    QString summary = QStringLiteral("将添加 %1 个词条").arg(plan.additions().size());
    if (plan.duplicates() == DuplicatePolicy::Replace)
        summary += QStringLiteral("，替换 %1 个已有词条的替换词（%2 行重复）")
                       .arg(plan.replacements().size())
                       .arg(duplicates);
    else
        summary += QStringLiteral("，跳过 %1 行重复的词条").arg(duplicates);
    summary += QStringLiteral("；无法识别的行：%1 行。").arg(plan.badLines().size());
    return summary;
}

QString importedSummary(const Imported& imported) {
    QString summary = QStringLiteral("已导入：添加 %1 个词条，替换 %2 个词条的替换词。")
                          .arg(imported.added)
                          .arg(imported.replaced);
    if (imported.skipped > 0)
        summary += QStringLiteral("另有 %1 个词条在读取文件之后已由别的程序加入词库，已跳过。")
                       .arg(imported.skipped);
    return summary;
}

QString badLinesText(const ImportPlan& plan, std::size_t first, std::size_t count) {
    const auto bad = plan.badLines();
    QStringList lines;
    for (std::size_t i = first; i < bad.size() && i - first < count; ++i) {
        ImportLine line = bad[i];
        line.text.replace(u'\t', QStringLiteral("\\t"));
        lines << QStringLiteral("第 %1 行（%2）：%3").arg(line.number).arg(line.problem, line.text);
    }
    return lines.join(u'\n');
}

QString badLinesReport(const ImportPlan& plan, std::size_t limit) {
    const std::size_t count = plan.badLines().size();
    QString report = badLinesText(plan, 0, limit ? limit : count);
    if (limit && count > limit)
        report += QStringLiteral("\n……共 %1 行。").arg(count);
    return report;
}

ImportPlan planImportFile(const Store& store, const QString& path, const ImportOptions& options,
                          const Progress& progress) {
    DecodedText decoded =
        decodeTextFile(path, kMaxWordListBytes, options.encoding, Malformed::Keep);
    return ImportPlan::of(std::move(decoded), store.words(), options, progress);
}

}  // namespace zv::store
