#pragma once

// Word libraries, articles and random cases that the rewriting tests share.
#include "rewrite/Rewrite.h"
#include "store/Rows.h"

#include <QRandomGenerator>
#include <QString>
#include <vector>

namespace zv::test {

// A row of the library; a null pointer stands for a NULL value.
inline store::ContentRow row(const char16_t* word, const char16_t* replacement) {
    return {word ? store::FieldText(QString::fromUtf16(word)) : std::nullopt,
            replacement ? store::FieldText(QString::fromUtf16(replacement)) : std::nullopt};
}
inline store::ContentRow row(const QString& word, const QString& replacement) {
    return {word, replacement};
}

// The sixteen rows of the worked example in their order; or, with
// `endBeforeStart`, with 终点 → 起点 before 起点 → 出发点.
inline std::vector<store::ContentRow> demoRows(bool endBeforeStart = false) {
    std::vector<store::ContentRow> rows{row(u"面对", u"面临"), row(u"挫折", u"困难"),
                                        row(u"战胜", u"打败"), row(u"失败", u"失利")};
    const std::vector<store::ContentRow> chain =
        endBeforeStart ? std::vector{row(u"终点", u"起点"), row(u"起点", u"出发点")}
                       : std::vector{row(u"起点", u"出发点"), row(u"终点", u"起点")};
    rows.insert(rows.end(), chain.begin(), chain.end());
    const std::vector<store::ContentRow> rest{
        row(u"无论", u"不管"), row(u"个人", u"小我"), row(u"还是", u"仍是"), row(u"告诉", u"通知"),
        row(u"必然", u"必定"), row(u"预示", u"预兆"), row(u"灿烂", u"辉煌"), row(u"明天", u"今天"),
        row(u"朋友", u"伴侣"), row(u"微笑", u"浅笑")};
    rows.insert(rows.end(), rest.begin(), rest.end());
    return rows;
}

// The source editor's text at start, which the worked example rewrites.
inline const QString kDemoArticle = QStringLiteral(
    "面对挫折时，用勇气去战胜挫折这是失败的终点，也将会是辉煌的起点。\r\n"
    "无论是个人还是整个民族，告诉他们：\"雨后的彩虹，必然预示着灿烂的明天。\"\r\n"
    "朋友，用微笑去面对挫折吧！ \r\n");

// The rewrite with a library of these rows and a seeded draw.
inline rewrite::RewriteResult rewriteWith(rewrite::RewriteRequest request,
                                          const std::vector<store::ContentRow>& rows = {},
                                          quint32 seed = 1) {
    const rewrite::SubstitutionLibrary library(rows);
    rewrite::SeededRandom random(seed);
    return rewrite::rewrite(std::move(request), library, random);
}

// A request whose rewrite is traced: what it put where, and its figures.
struct TracedRequest : rewrite::RewriteRequest {
    TracedRequest() = default;
    explicit TracedRequest(rewrite::RewriteRequest request)
        : rewrite::RewriteRequest(std::move(request)) {}
};

inline rewrite::RewriteResult rewriteWith(TracedRequest request,
                                          const std::vector<store::ContentRow>& rows = {},
                                          quint32 seed = 1) {
    const rewrite::SubstitutionLibrary library(rows);
    rewrite::SeededRandom random(seed);
    return rewrite::rewriteTraced(std::move(request), library, random);
}

// Random texts over a given alphabet, for random cases.
class RandomText {
public:
    explicit RandomText(quint32 seed) : random_(seed) {}
    QString text(int maxLength, const QString& alphabet) {
        QString out;
        const int length = int(random_.bounded(maxLength + 1));
        for (int i = 0; i < length; ++i)
            out += alphabet[int(random_.bounded(alphabet.size()))];
        return out;
    }

protected:
    QRandomGenerator random_;
};

}  // namespace zv::test
