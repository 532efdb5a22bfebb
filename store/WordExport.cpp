/*
 * Turns stored word pairs into the bytes of an export file, or into a list of problems.
 * exportPairs checks each row against the chosen form, then the kept lines against the encoding.
 * It then reads the encoded result back as automatic reading would, to make sure the form and the
 * text come out the same. Each problem carries the 1-based row, the pair, and whether any form
 * could write it. exportLibrary refuses to write over the library's own files and writes a result
 * only when it is complete.
 */
#include "store/WordExport.h"

#include "store/Store.h"
#include "util/Files.h"

#include <QStringList>

namespace zv::store {

namespace {

std::optional<ExportProblem> formProblemOf(std::size_t row, const ContentRow& pair, PairForm form) {
    // The any-form check runs first and marks the problem anyForm. The check for the chosen form
    // runs only on pairs that passed it.
    if (auto problem = unwritableInAnyForm(pair.conText, pair.contentKey))
        return ExportProblem{row, pair.conText, pair.contentKey, *problem, true};
    if (auto problem = unwritableInForm(*pair.conText, form))
        return ExportProblem{row, pair.conText, pair.contentKey, *problem, false};
    return std::nullopt;
}

// The pairs to write, with their rows, and the file's text.
struct Lines {
    std::vector<ContentRow> pairs;
    std::vector<std::size_t> rows;
    QString text;

    void add(const ContentRow& pair, std::size_t row, PairForm form) {
        pairs.push_back(pair);
        rows.push_back(row);
        // Every line ends in a bare newline; withLineBreaks converts the line breaks later, once
        // the text is whole.
        text += pairLine(*pair.conText, *pair.contentKey, form) + u'\n';
    }
};

// The pairs holding a character the encoding lacks; looked for one by one
// only once the whole text was refused, so a clean export encodes once.
std::vector<ExportProblem> unencodablePairs(const Lines& lines, TextEncoding encoding) {
    std::vector<ExportProblem> problems;
    // The whole text is encoded once. Pairs are tested one by one only if that fails, to name
    // which ones hold the missing characters.
    if (unencodable(lines.text, encoding).isEmpty())
        return problems;
    for (std::size_t i = 0; i < lines.pairs.size(); ++i) {
        const ContentRow& pair = lines.pairs[i];
        // Word and replacement are tested together, so the characters reported may come from
        // either field.
        if (const QString lacking =
                unencodable(QString(*pair.conText + *pair.contentKey), encoding);
            !lacking.isEmpty())
            problems.push_back(
                {lines.rows[i], pair.conText, pair.contentKey,
                 QStringLiteral("%1 编码写不出这些字：%2").arg(encodingName(encoding), lacking),
                 false});
    }
    return problems;
}

// Automatic reading must take the file for what it is: a form whose
// separator most lines hold, and the encoding it was written in.
std::vector<ExportProblem> misreadings(const std::vector<ContentRow>& pairs,
                                       const std::vector<std::size_t>& rows, const QString& text,
                                       const QByteArray& bytes, const ExportOptions& options) {
    std::vector<ExportProblem> problems;
    const PairForm read = detectPairForm(text);
    // If the file would be detected as another form, the pairs holding that form's separator are
    // the ones that mislead it. The encoding is not checked in that case.
    if (read != options.form) {
        for (std::size_t i = 0; i < pairs.size(); ++i)
            if (pairs[i].conText->contains(separatorOf(read)) ||
                pairs[i].contentKey->contains(separatorOf(read)))
                problems.push_back(
                    {rows[i], pairs[i].conText, pairs[i].contentKey,
                     QStringLiteral("文件会被自动判断为另一种格式（%1）").arg(formLabel(read)),
                     false});
        return problems;
    }
    // Decoding the bytes the way automatic reading does must give back the same text; otherwise
    // the encoding would be misjudged. Row 0 marks a problem of the whole file, which the report
    // prints without a row.
    if (decodeText(bytes).text != text)
        problems.push_back({0, std::nullopt, std::nullopt,
                            QStringLiteral("用 %1 写出的文件会被自动判断为另一种编码")
                                .arg(encodingName(options.encoding)),
                            false});
    return problems;
}

QString printable(const FieldText& value) {
    if (!value)
        return QStringLiteral("（NULL）");
    QString shown = *value;
    // Line breaks and tabs are shown escaped, so each problem stays on one line of the report.
    shown.replace(u'\r', QStringLiteral("\\r"));
    shown.replace(u'\n', QStringLiteral("\\n"));
    shown.replace(u'\t', QStringLiteral("\\t"));
    return shown;
}

}  // namespace

ExportResult exportPairs(const std::vector<ContentRow>& rows, const ExportOptions& options) {
    ExportResult result;
    Lines lines;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Rows are numbered from 1, so row 0 stays free for whole-file problems.
        if (auto problem = formProblemOf(i + 1, rows[i], options.form))
            result.problems.push_back(*problem);
        else
            lines.add(rows[i], i + 1, options.form);
    }
    if (const auto lacking = unencodablePairs(lines, options.encoding); !lacking.empty()) {
        result.problems.insert(result.problems.end(), lacking.begin(), lacking.end());
        Lines encodable;
        std::size_t next = 0;
        for (std::size_t i = 0; i < lines.pairs.size(); ++i) {
            // lacking was built by walking lines in order, and each row number appears once. A
            // single forward index is therefore enough to drop exactly those pairs.
            if (next < lacking.size() && lacking[next].row == lines.rows[i])
                ++next;
            else
                encodable.add(lines.pairs[i], lines.rows[i], options.form);
        }
        lines = std::move(encodable);
    }
    // If there are problems and skipping was not asked for, the result is returned incomplete and
    // without bytes.
    if (!result.problems.empty() && !options.skipUnwritable)
        return result;
    const QString text = withLineBreaks(lines.text, options.lineBreaks);
    QByteArray bytes = encodeText(text, options.encoding);
    if (auto misread = misreadings(lines.pairs, lines.rows, text, bytes, options);
        !misread.empty()) {
        result.problems.insert(result.problems.end(), misread.begin(), misread.end());
        return result;  // skipping these would change what the others are read as
    }
    result.complete = true;
    result.bytes = std::move(bytes);
    result.written = lines.pairs.size();
    return result;
}

ExportResult exportLibrary(const Store& store, const QString& path, const ExportOptions& options) {
    // Files are compared by identity, not by path text, so another name for the library is caught
    // too. A target that does not exist yet has no identity and passes.
    const auto target = fileIdentity(path);
    for (const QString& own :
         {store.path(), QString(store.path() + u"-journal"), QString(store.path() + u"-wal")})
        if (target && fileIdentity(own) == target)
            throw StoreError(StoreError::Kind::Failed, store.path(),
                             QStringLiteral("不能导出到词库文件本身：那样词库就没有了。"
                                            "请另选一个文件。"));
    ExportResult result = exportPairs(store.readContents(), options);
    if (result.complete)
        writeFileAtomically(path, result.bytes);
    return result;
}

QString exportProblemsReport(const std::vector<ExportProblem>& problems, std::size_t limit) {
    QStringList lines;
    for (const ExportProblem& p : problems) {
        // A limit of 0 means no limit. With a limit of 3 and 10 problems, three lines are listed
        // and then a line with the total.
        if (limit && std::size_t(lines.size()) == limit) {
            lines << QStringLiteral("……共 %1 个。").arg(problems.size());
            break;
        }
        lines << (p.row ? QStringLiteral("第 %1 行 %2 → %3：%4")
                              .arg(p.row)
                              .arg(printable(p.word), printable(p.replacement), p.problem)
                        : p.problem);
    }
    return lines.join(u'\n');
}

bool onlyUnwritableInAnyForm(const std::vector<ExportProblem>& problems) {
    // An empty list counts as true, since all_of holds over no elements.
    return std::all_of(problems.begin(), problems.end(),
                       [](const ExportProblem& p) { return p.anyForm; });
}

}  // namespace zv::store
