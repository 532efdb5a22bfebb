#pragma once

#include "rewrite/Generate.h"

#include <QJsonObject>
#include <QString>
#include <vector>

namespace zv::cli {

// The report of `rewrite --report`: one JSON object per article, in a JSON
// array. The figures are the window's (see RewriteFigures); positions count
// UTF-16 code units of the rewritten text as the text view shows it, with its
// line breaks as written (LF).
QJsonObject articleReport(const QString& input, const QString& output,
                          const rewrite::GenerateResult& result,
                          const rewrite::SubstitutionLibrary& library, bool withSpans);
QJsonObject failedArticleReport(const QString& input, const QString& reason);
QJsonObject keptArticleReport(const QString& input, const QString& output);

// Writes the array to a file, whole or not at all, or to standard output
// for "-". Throws Failure.
void writeReport(const QString& path, const std::vector<QJsonObject>& articles);

}  // namespace zv::cli
