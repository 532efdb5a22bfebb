#pragma once

#include "rewrite/Rewrite.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonArray>
#include <QJsonObject>

namespace zv::rewrite {

// What a rewrite did, as JSON, for the command line's report, its stream of
// records and the local service alike. Positions count UTF-16 code units of
// the rewritten text as the text view shows it, with its line breaks as
// written (LF).

// The figures: replacements, entries, keywords and changeRate.
QJsonObject figuresReport(const RewriteFigures& figures);
// Every replacement and keyword stretch of the result, in order.
QJsonArray spansReport(const RewriteResult& result, const SubstitutionLibrary& library);
// What a record of `rewrite --jsonl` and of the local service holds after
// its id and text: the figures, and the spans when asked for.
QJsonObject recordFigures(const RewriteResult& result, const SubstitutionLibrary& library,
                          bool withSpans);

// Where a record puts its id and text: a line of the stream starts with
// them; the service's answer has every field in the order of their names.
enum class RecordOrder { IdAndTextFirst, ByName };

// The whole record of one rewritten article as compact JSON, written
// directly: the id (`idJson`, already JSON; null: the record has none), the
// text (its CR LF breaks written as LF), and recordFigures' fields, the
// same bytes as Qt's writer gives them.
QByteArray recordJson(QByteArrayView idJson, QStringView text, const RewriteResult& result,
                      const SubstitutionLibrary& library, bool withSpans, RecordOrder order);
// The same record written at the end of `record`.
void appendRecordJson(QByteArray& record, QByteArrayView idJson, QStringView text,
                      const RewriteResult& result, const SubstitutionLibrary& library,
                      bool withSpans, RecordOrder order);

}  // namespace zv::rewrite
