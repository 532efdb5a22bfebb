/*
 * Builds the JSON objects of a rewrite report, checks where the report may go, and writes it.
 * articleReport extends the rewrite library's recorded figures with the paths and word-aware
 * counts, while failed and kept articles get small objects carrying "error" or "kept".
 * reportConflict refuses a report path that is the database or any of the run's inputs or outputs.
 * writeReport serialises the whole array at once, either to standard output or atomically to a
 * file.
 */
#include "cli/RewriteReport.h"

#include "cli/Report.h"
#include "store/Store.h"
#include "util/Files.h"
#include "util/TextCodec.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

namespace zv::cli {

QJsonObject articleReport(const QString& input, const QString& output,
                          const rewrite::RewriteResult& result,
                          const rewrite::SubstitutionLibrary& library, bool withSpans) {
    // Keys inserted below replace any of the same name in recordFigures's object.
    QJsonObject report = rewrite::recordFigures(result, library, withSpans);
    report.insert("input", input);
    report.insert("output", output);
    report.insert("wordAware", result.figures.byWords);
    report.insert("skippedInsideWords", result.figures.skippedInsideWords);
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
    // Standard output is no file, so "-" never conflicts.
    if (reportPath == u"-")
        return std::nullopt;
    auto conflict = [&](const QString& what, const QString& path) {
        return QStringLiteral(
                   "报告文件 %1 就是%2 %3，写报告会覆盖它。没有写入任何文件。"
                   "请给报告另选一个文件。")
            .arg(reportPath, what, path);
    };
    // The database's files are checked before any target, so a report over one of them is named as
    // the database.
    for (const QString& own : store::databaseFiles(databasePath))
        if (samePlace(reportPath, own))
            return conflict(QStringLiteral("词库数据库的文件"), own);
    for (const rewrite::BatchTarget& target : targets) {
        // An empty input is standard input and an empty output is standard output; neither has a
        // place to compare.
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
    // The report comes after anything already written to standard output, such as the article
    // rewriteOne wrote there.
    if (path == u"-") {
        writeStandardOutput(json);
        return;
    }
    try {
        writeFileAtomically(path, json);
    } catch (const FileError& e) {
        // The file error's message follows the fixed prefix, so the user sees that it was the
        // report that failed.
        throw Failure{QStringLiteral("无法写入报告 ") + e.message()};
    }
}

}  // namespace zv::cli
