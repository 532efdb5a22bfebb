/*
 * Decides when keyword insertion has nothing to insert, and gives the message shown then.
 */
#include "rewrite/RewriteOptions.h"

namespace zv::rewrite {

bool lacksKeyword(const RewriteOptions& options) {
    return options.insertKeywords && !anyKeyword(options.keywords);
}

QString noKeywordMessage() {
    return QStringLiteral("关键词不能为空！");
}

}  // namespace zv::rewrite
