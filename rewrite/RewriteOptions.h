#pragma once

#include "rewrite/Keywords.h"

#include <QString>

namespace zv::rewrite {

// The choices a rewrite is made with, the same for one article or a batch,
// from the window, the command line or the service. The frequency is a
// number here: its field's text is read where the text is entered.
struct RewriteOptions {
    bool stripTags = false;       // 清除HTML代码
    bool insertKeywords = false;  // 随机插入关键词
    bool perClause = false;       // 超强替换
    KeywordRows keywords;
    double frequency = 20;  // about one keyword per this many full-width commas
};

// Keywords are to be inserted and no keyword field holds more than spaces:
// nothing can be inserted.
bool lacksKeyword(const RewriteOptions& options);

// What the user is told when keywords are to be inserted and there is none.
QString noKeywordMessage();

}  // namespace zv::rewrite
