#include "service/ArticleRecord.h"

#include "rewrite/RewriteJson.h"

namespace zv::service {

// The same fields as a record of the stream, so that the service and the
// command line count alike.
QJsonObject articleRecord(const QJsonValue& id, const QString& text,
                          const rewrite::RewriteResult& result,
                          const rewrite::SubstitutionLibrary& library, bool withSpans) {
    QJsonObject record = rewrite::recordFigures(result, library, withSpans);
    if (!id.isUndefined())
        record.insert(QStringLiteral("id"), id);
    record.insert(QStringLiteral("text"), text);
    return record;
}

}  // namespace zv::service
