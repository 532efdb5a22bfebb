#pragma once

#include "rewrite/Rewrite.h"
#include "rewrite/Substitution.h"

#include <QByteArray>
#include <QJsonValue>
#include <QString>

namespace zv::service {

// The answer to one article: the record `rewrite --jsonl` writes for it:
// its id (when the request gave one), the rewritten text (LF line breaks)
// and the report's figures, with the spans when asked for, its fields in
// the order of their names.
QByteArray articleRecord(const QJsonValue& id, const QString& text,
                         const rewrite::RewriteResult& result,
                         const rewrite::SubstitutionLibrary& library, bool withSpans);

}  // namespace zv::service
