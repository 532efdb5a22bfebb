#include "store/WordImport.h"

#include "store/WordLibrary.h"
#include "util/Files.h"

#include <QHash>
#include <QStringList>

namespace zv::store {

namespace {

constexpr qsizetype kProgressEvery = 4096;

// Where a word of the file went: into the additions or the replacements.
struct Placed {
    bool addition;
    std::size_t index;
};

class Planner {
public:
    Planner(const QSet<QString>& existing, ImportPlan& plan) : existing_(existing), plan_(plan) {}

    void take(int number, const PairLine& pair) {
        const auto placed = placed_.constFind(pair.word);
        if (placed != placed_.constEnd() || existing_.contains(pair.word)) {
            plan_.duplicateLines.push_back(number);
            if (plan_.duplicates == DuplicatePolicy::Replace)
                replace(pair, placed == placed_.constEnd() ? std::nullopt
                                                           : std::optional(placed.value()));
            return;
        }
        placed_.insert(pair.word, {true, plan_.additions.size()});
        plan_.additions.push_back({pair.word, pair.replacement});
    }

private:
    // A later line wins: the pair it replaces is the one planned last.
    void replace(const PairLine& pair, std::optional<Placed> earlier) {
        if (earlier) {
            auto& rows = earlier->addition ? plan_.additions : plan_.replacements;
            rows[earlier->index].contentKey = pair.replacement;
            return;
        }
        placed_.insert(pair.word, {false, plan_.replacements.size()});
        plan_.replacements.push_back({pair.word, pair.replacement});
    }

    const QSet<QString>& existing_;
    ImportPlan& plan_;
    QHash<QString, Placed> placed_;
};

const QString kMalformedProblem =
    QStringLiteral("不是完整的 UTF-16：有落单的代理项，或末尾多出一个字节");

// Whether the line holds a unit the decoder could not read whole; `next`
// walks through the ascending positions from line to line.
bool holdsMalformed(const QString& text, QStringView line,
                    std::vector<qsizetype>::const_iterator& next,
                    std::vector<qsizetype>::const_iterator end) {
    const qsizetype begin = line.data() - text.data();
    while (next != end && *next < begin)
        ++next;
    return next != end && *next < begin + line.size();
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

ImportPlan planImport(const QByteArray& bytes, const QSet<QString>& existingWords,
                      const ImportOptions& options, const Progress& progress) {
    ImportPlan plan;
    const DecodedText decoded = decodeText(bytes, options.encoding, Malformed::Keep);
    const QString& text = decoded.text;
    auto malformed = decoded.malformed.begin();
    plan.encoding = decoded.encoding;
    const std::vector<QStringView> lines = linesOf(text);
    plan.form = options.form.value_or(detectPairForm(lines));
    plan.duplicates = options.duplicates;
    Planner planner(existingWords, plan);
    const auto total = qint64(lines.size());
    for (qsizetype i = 0; i < qsizetype(lines.size()); ++i) {
        if (progress && i % kProgressEvery == 0 && !progress(i, total))
            throw Cancelled();
        const QStringView line = lines[std::size_t(i)];
        const int number = int(i + 1);
        if (holdsMalformed(text, line, malformed, decoded.malformed.end())) {
            plan.badLines.push_back({number, shownWithoutMalformed(line), kMalformedProblem});
            continue;
        }
        const PairLine pair = readPairLine(line, plan.form);
        if (pair.kind == PairLine::Kind::Pair)
            planner.take(number, pair);
        else if (pair.kind == PairLine::Kind::Bad)
            plan.badLines.push_back({number, lines[std::size_t(i)].toString(), pair.problem});
    }
    return plan;
}

QString planSummary(const ImportPlan& plan) {
    const auto duplicates = qsizetype(plan.duplicateLines.size());
    QString summary = QStringLiteral("将添加 %1 个词条").arg(plan.additions.size());
    if (plan.duplicates == DuplicatePolicy::Replace)
        summary += QStringLiteral("，替换 %1 个已有词条的替换词（%2 行重复）")
                       .arg(plan.replacements.size())
                       .arg(duplicates);
    else
        summary += QStringLiteral("，跳过 %1 行重复的词条").arg(duplicates);
    summary += QStringLiteral("；无法识别的行：%1 行。").arg(plan.badLines.size());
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

QString badLinesReport(const ImportPlan& plan, std::size_t limit) {
    QStringList lines;
    for (const ImportLine& bad : plan.badLines) {
        if (limit && std::size_t(lines.size()) == limit) {
            lines << QStringLiteral("……共 %1 行。").arg(plan.badLines.size());
            break;
        }
        QString text = bad.text;
        text.replace(u'\t', QStringLiteral("\\t"));
        lines << QStringLiteral("第 %1 行（%2）：%3").arg(bad.number).arg(bad.problem, text);
    }
    return lines.join(u'\n');
}

ImportPlan planImportFile(const WordLibrary& library, const QString& path,
                          const ImportOptions& options, const Progress& progress) {
    return planImport(readWholeFile(path, kMaxWordListBytes), library.words(), options, progress);
}

}  // namespace zv::store
