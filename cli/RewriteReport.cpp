#include "cli/RewriteReport.h"

#include "cli/Report.h"
#include "util/Files.h"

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

QString asWritten(QStringView text) {
    return text.toString().replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

QJsonArray spansOf(const rewrite::GenerateResult& result,
                   const rewrite::SubstitutionLibrary& library) {
    const LfPositions lf(result.textView);
    const rewrite::LibraryImage& image = library.image();
    QJsonArray spans;
    for (const RewriteSpan& span : result.spans) {
        QJsonObject s{
            {"begin", lf(span.begin)},
            {"end", lf(span.end)},
            {"text", asWritten(QStringView(result.textView).mid(span.begin, span.size()))}};
        if (span.kind == RewriteSpan::Kind::Keyword) {
            s.insert("kind", "keyword");
        } else {
            const auto& row = image.rows()[std::size_t(span.row)];
            s.insert("kind", "replacement");
            s.insert("row", span.row + 1);
            s.insert("word", image.string(row.word).toString());
            s.insert("replacement", image.string(row.replacement).toString());
        }
        spans.append(s);
    }
    return spans;
}

}  // namespace

QJsonObject articleReport(const QString& input, const QString& output,
                          const rewrite::GenerateResult& result,
                          const rewrite::SubstitutionLibrary& library, bool withSpans) {
    const rewrite::RewriteFigures& f = result.figures;
    QJsonObject report{{"input", input},
                       {"output", output},
                       {"replacements", f.replacements},
                       {"entries", f.entries},
                       {"changeRate", std::round(f.changeRate() * 10) / 10},
                       {"keywords", f.keywords}};
    if (withSpans)
        report.insert("spans", spansOf(result, library));
    return report;
}

QJsonObject failedArticleReport(const QString& input, const QString& reason) {
    return {{"input", input}, {"error", reason}};
}

QJsonObject keptArticleReport(const QString& input, const QString& output) {
    return {{"input", input}, {"output", output}, {"kept", true}};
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
