#include "cli/RewriteReport.h"

#include "cli/Report.h"
#include "store/WordLibrary.h"
#include "util/Files.h"
#include "util/TextCodec.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>
#include <cmath>

namespace zv::cli {

namespace {

using rewrite::RewriteSpan;

// Positions in a text of CR LF breaks, as they stand once every break is LF.
class LfPositions {
public:
    explicit LfPositions(QStringView text) {
        for (qsizetype i = 0; i < text.size(); ++i)
            if (text[i] == u'\r')
                carriageReturns_.push_back(i);
    }
    qsizetype operator()(qsizetype position) const {
        return position -
               (std::lower_bound(carriageReturns_.begin(), carriageReturns_.end(), position) -
                carriageReturns_.begin());
    }

private:
    std::vector<qsizetype> carriageReturns_;
};

}  // namespace

QJsonArray spansReport(const rewrite::GenerateResult& result,
                       const rewrite::SubstitutionLibrary& library) {
    const LfPositions lf(result.textView);
    // The text of a span is what lies between its positions in the text as
    // written: a CR that lost its LF to the next span is not part of it.
    const QString written = withLineBreaks(result.textView, LineBreaks::Lf);
    // The article as read, line breaks as LF, for the stretch each
    // replacement stands for.
    const LfPositions lfSource(result.article);
    const QString article = withLineBreaks(result.article, LineBreaks::Lf);
    const rewrite::LibraryImage& image = library.image();
    QJsonArray spans;
    for (const RewriteSpan& span : result.spans) {
        const qsizetype begin = lf(span.begin), end = lf(span.end);
        QJsonObject s{{"begin", begin},
                      {"end", end},
                      {"text", QStringView(written).mid(begin, end - begin).toString()}};
        if (span.kind == RewriteSpan::Kind::Keyword) {
            s.insert("kind", "keyword");
        } else {
            const auto& row = image.rows()[std::size_t(span.row)];
            s.insert("kind", "replacement");
            s.insert("row", span.row + 1);
            s.insert("word", image.string(row.word).toString());
            s.insert("replacement", image.string(row.replacement).toString());
            const qsizetype sourceBegin = lfSource(span.sourceBegin);
            const qsizetype sourceEnd = lfSource(span.sourceEnd);
            s.insert("sourceBegin", sourceBegin);
            s.insert("sourceEnd", sourceEnd);
            s.insert("original",
                     QStringView(article).mid(sourceBegin, sourceEnd - sourceBegin).toString());
        }
        spans.append(s);
    }
    return spans;
}

QJsonObject figuresReport(const rewrite::RewriteFigures& figures) {
    return {{"replacements", figures.replacements},
            {"entries", figures.entries},
            {"changeRate", std::round(figures.changeRate() * 10) / 10},
            {"keywords", figures.keywords}};
}

QJsonObject recordFigures(const rewrite::GenerateResult& result,
                          const rewrite::SubstitutionLibrary& library, bool withSpans) {
    QJsonObject figures = figuresReport(result.figures);
    if (withSpans)
        figures.insert("spans", spansReport(result, library));
    return figures;
}

QJsonObject articleReport(const QString& input, const QString& output,
                          const rewrite::GenerateResult& result,
                          const rewrite::SubstitutionLibrary& library, bool withSpans) {
    const rewrite::RewriteFigures& f = result.figures;
    QJsonObject report = figuresReport(f);
    report.insert("input", input);
    report.insert("output", output);
    report.insert("wordAware", f.byWords);
    report.insert("skippedInsideWords", f.skippedInsideWords);
    if (withSpans)
        report.insert("spans", spansReport(result, library));
    return report;
}

QJsonObject failedArticleReport(const QString& input, const QString& reason) {
    return {{"input", input}, {"error", reason}};
}

QJsonObject keptArticleReport(const QString& input, const QString& output) {
    return {{"input", input}, {"output", output}, {"kept", true}};
}

std::optional<QString> reportConflict(const QString& reportPath,
                                      const std::vector<rewrite::BatchTarget>& targets,
                                      const QString& databasePath) {
    if (reportPath == u"-")
        return std::nullopt;
    auto conflict = [&](const QString& what, const QString& path) {
        return QStringLiteral(
                   "报告文件 %1 就是%2 %3，写报告会覆盖它。没有写入任何文件。"
                   "请给报告另选一个文件。")
            .arg(reportPath, what, path);
    };
    for (const QString& own : store::databaseFiles(databasePath))
        if (samePlace(reportPath, own))
            return conflict(QStringLiteral("词库数据库的文件"), own);
    for (const rewrite::BatchTarget& target : targets) {
        if (!target.input.isEmpty() && samePlace(reportPath, target.input))
            return conflict(QStringLiteral("输入文件"), target.input);
        if (!target.output.isEmpty() && samePlace(reportPath, target.output))
            return conflict(QStringLiteral("输出文件"), target.output);
    }
    return std::nullopt;
}

void writeReport(const QString& path, const std::vector<QJsonObject>& articles) {
    QJsonArray array;
    for (const QJsonObject& article : articles)
        array.append(article);
    const QByteArray json = QJsonDocument(array).toJson(QJsonDocument::Indented);
    if (path == u"-") {
        writeStandardOutput(json);
        return;
    }
    try {
        writeFileAtomically(path, json);
    } catch (const FileError& e) {
        throw Failure{QStringLiteral("无法写入报告 ") + e.message()};
    }
}

}  // namespace zv::cli
