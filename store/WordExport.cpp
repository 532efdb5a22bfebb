#include "store/WordExport.h"

#include <QStringList>

namespace zv::store {

namespace {

// The pairs that hold a character the encoding lacks; found only once the
// whole text was refused, so a clean export pays for one encoding pass.
void noteUnencodable(const std::vector<ContentRow>& rows, const QString& lacking,
                     TextEncoding encoding, std::vector<ExportProblem>& problems) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const QString pair = *rows[i].conText + *rows[i].contentKey;
        QString missing;
        for (qsizetype c = 0; c < lacking.size();) {
            const qsizetype length = lacking[c].isHighSurrogate() && c + 1 < lacking.size() &&
                                             lacking[c + 1].isLowSurrogate()
                                         ? 2
                                         : 1;
            if (pair.contains(QStringView(lacking).mid(c, length)))
                missing += QStringView(lacking).mid(c, length);
            c += length;
        }
        if (!missing.isEmpty())
            problems.push_back(
                {i + 1, rows[i].conText, rows[i].contentKey,
                 QStringLiteral("%1 编码写不出这些字：%2").arg(encodingName(encoding), missing)});
    }
}

}  // namespace

ExportResult exportPairs(const std::vector<ContentRow>& rows, const ExportOptions& options) {
    ExportResult result;
    const QStringView lineBreak = options.lineBreaks == LineBreaks::CrLf ? u"\r\n"
                                  : options.lineBreaks == LineBreaks::Cr ? u"\r"
                                                                         : u"\n";
    QString text;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const ContentRow& row = rows[i];
        if (auto problem = unwritableInForm(row.conText, row.contentKey, options.form)) {
            result.problems.push_back({i + 1, row.conText, row.contentKey, *problem});
            continue;
        }
        text += pairLine(*row.conText, *row.contentKey, options.form);
        text += lineBreak;
    }
    if (!result.problems.empty())
        return result;
    if (const QString lacking = unencodable(text, options.encoding); !lacking.isEmpty()) {
        noteUnencodable(rows, lacking, options.encoding, result.problems);
        return result;
    }
    result.bytes = encodeText(text, options.encoding);
    return result;
}

QString exportProblemsReport(const std::vector<ExportProblem>& problems) {
    QStringList lines;
    for (const ExportProblem& p : problems)
        lines << QStringLiteral("第 %1 行 %2 → %3：%4")
                     .arg(p.row)
                     .arg(p.word.value_or(QStringLiteral("（NULL）")),
                          p.replacement.value_or(QStringLiteral("（NULL）")), p.problem);
    return lines.join(u'\n');
}

}  // namespace zv::store
