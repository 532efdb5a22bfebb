#include "service/ArticleRecord.h"

#include "rewrite/RewriteJson.h"
#include "util/JsonWriter.h"

namespace zv::service {

// The same fields as a record of the stream, so that the service and the
// command line count alike.
QByteArray articleRecord(const QJsonValue& id, const QString& text,
                         const rewrite::RewriteResult& result,
                         const rewrite::SubstitutionLibrary& library, bool withSpans) {
    const QByteArray idJson = id.isUndefined() ? QByteArray() : compactJson(id);
    return rewrite::recordJson(idJson, text, result, library, withSpans,
                               rewrite::RecordOrder::ByName);
}

}  // namespace zv::service
