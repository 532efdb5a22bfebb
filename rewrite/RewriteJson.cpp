#include "rewrite/RewriteJson.h"

#include "util/Text.h"
#include "util/TextCodec.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace zv::rewrite {

namespace {

// Positions in a text of CR LF breaks, as they stand once every break is LF.
class LfPositions {
public:
    explicit LfPositions(QStringView text) {
        for (qsizetype i = 0; i < text.size(); ++i)
            if (text[i] == u'\r')
                carriageReturns_.push_back(i);
    }
    qsizetype operator()(qsizetype position) const {
        return position -
               (std::lower_bound(carriageReturns_.begin(), carriageReturns_.end(), position) -
                carriageReturns_.begin());
    }

private:
    std::vector<qsizetype> carriageReturns_;
};

}  // namespace

QJsonArray spansReport(const RewriteResult& result, const SubstitutionLibrary& library) {
    const LfPositions lf(result.textView);
    // The text of a span is what lies between its positions in the text as
    // written: a CR that lost its LF to the next span is not part of it.
    const QString written = withLineBreaks(result.textView, LineBreaks::Lf);
    // The article as read, line breaks as LF, for the stretch each
    // replacement stands for.
    const LfPositions lfSource(result.article);
    const QString article = withLineBreaks(result.article, LineBreaks::Lf);
    const LibraryImage& image = library.image();
    QJsonArray spans;
    for (const RewriteSpan& span : result.spans) {
        const qsizetype begin = lf(span.begin), end = lf(span.end);
        QJsonObject s{{"begin", begin},
                      {"end", end},
                      {"text", QStringView(written).mid(begin, end - begin).toString()}};
        if (span.kind == RewriteSpan::Kind::Keyword) {
            s.insert("kind", "keyword");
        } else {
            const auto& row = image.rows()[std::size_t(span.row)];
            s.insert("kind", "replacement");
            s.insert("row", span.row + 1);
            s.insert("word", image.string(row.word).toString());
            s.insert("replacement", image.string(row.replacement).toString());
            const qsizetype sourceBegin = lfSource(span.sourceBegin);
            const qsizetype sourceEnd = lfSource(span.sourceEnd);
            s.insert("sourceBegin", sourceBegin);
            s.insert("sourceEnd", sourceEnd);
            s.insert("original",
                     QStringView(article).mid(sourceBegin, sourceEnd - sourceBegin).toString());
        }
        spans.append(s);
    }
    return spans;
}

QJsonObject figuresReport(const RewriteFigures& figures) {
    return {{"replacements", figures.replacements},
            {"entries", figures.entries},
            {"changeRate", std::round(figures.changeRate() * 10) / 10},
            {"keywords", figures.keywords}};
}

QJsonObject recordFigures(const RewriteResult& result, const SubstitutionLibrary& library,
                          bool withSpans) {
    QJsonObject figures = figuresReport(result.figures);
    if (withSpans)
        figures.insert("spans", spansReport(result, library));
    return figures;
}

}  // namespace zv::rewrite
