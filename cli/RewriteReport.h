#pragma once

#include "rewrite/Batch.h"
#include "rewrite/Rewrite.h"
#include "rewrite/RewriteJson.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <vector>

namespace zv::cli {

// The report of `rewrite --report`: one JSON object per article, in a JSON
// array. The figures are the window's (see RewriteFigures); positions count
// UTF-16 code units of the rewritten text as the text view shows it, with its
// line breaks as written (LF).
QJsonObject articleReport(const QString& input, const QString& output,
                          const rewrite::RewriteResult& result,
                          const rewrite::SubstitutionLibrary& library, bool withSpans);
QJsonObject failedArticleReport(const QString& input, const QString& reason);
QJsonObject keptArticleReport(const QString& input, const QString& output);

// Why the report may not go to `reportPath`: it is the database, an input or
// an output of the run (an output not there yet counts by its place).
// Targets without an output are articles written to standard output.
std::optional<QString> reportConflict(const QString& reportPath,
                                      const std::vector<rewrite::BatchTarget>& targets,
                                      const QString& databasePath);

// Writes the array to a file, whole or not at all, or to standard output
// for "-". Throws Failure.
void writeReport(const QString& path, const std::vector<QJsonObject>& articles);

}  // namespace zv::cli
