#include "service/ArticleRecord.h"

#include "cli/RewriteReport.h"

namespace zv::service {

// The figures and spans come from the report of `rewrite --report`, so the
// service and the command line count alike.
QJsonObject articleRecord(const QJsonValue& id, const QString& text,
                          const rewrite::GenerateResult& result,
                          const rewrite::SubstitutionLibrary& library, bool withSpans) {
    const QJsonObject report = cli::articleReport({}, {}, result, library, withSpans);
    QJsonObject record;
    if (!id.isUndefined())
        record.insert(QStringLiteral("id"), id);
    record.insert(QStringLiteral("text"), text);
    for (const char* field : {"replacements", "entries", "keywords", "changeRate", "spans"})
        if (report.contains(QLatin1StringView(field)))
            record.insert(QLatin1StringView(field), report.value(QLatin1StringView(field)));
    return record;
}

}  // namespace zv::service
