/*
 * Turns a rewrite result into JSON, either as Qt JSON values or written directly through
 * JsonWriter. Both ways walk the spans through forEachSpanReport, which maps positions from CR LF
 * text to LF text and looks up each replacement's library row. The direct writer puts span fields
 * in name order, as QJsonObject keeps them, and rounds the change rate the same way, so the two
 * ways agree.
 */
#include "rewrite/RewriteJson.h"

#include "util/JsonWriter.h"
#include "util/Text.h"
#include "util/TextCodec.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace zv::rewrite {

using namespace Qt::StringLiterals;

namespace {

// Positions in a text of CR LF breaks, as they stand once every break is LF.
class LfPositions {
public:
    // Stores each CR's index in ascending order, which operator()'s binary search needs; every CR
    // counts, whether or not an LF follows.
    explicit LfPositions(QStringView text) {
        for (qsizetype i = 0; i < text.size(); ++i)
            if (text[i] == u'\r')
                carriageReturns_.push_back(i);
    }
    // Subtracts the count of CRs strictly before `position`. For "a\r\nb\r\nc" (CRs at 1 and 4),
    // 'c' at 6 maps to 4, and both the CR at 4 and the LF at 5 map to 3, the LF's place in
    // "a\nb\nc".
    qsizetype operator()(qsizetype position) const {
        return position -
               (std::lower_bound(carriageReturns_.begin(), carriageReturns_.end(), position) -
                carriageReturns_.begin());
    }

private:
    std::vector<qsizetype> carriageReturns_;
};

// One span as the report lists it.
struct SpanReport {
    qsizetype begin = 0, end = 0;
    // Views into strings local to forEachSpanReport or into the library image: valid only while
    // the callback runs, so a report copies what it keeps.
    QStringView text;
    bool keyword = false;
    // A replacement's row (from 1), its pair and the stretch it stands for.
    std::int32_t row = 0;
    QStringView word, replacement;
    qsizetype sourceBegin = 0, sourceEnd = 0;
    QStringView original;
};

// Calls `report` with each span of the result as the report lists it.
template <typename Report>
void forEachSpanReport(const RewriteResult& result, const SubstitutionLibrary& library,
                       Report&& report) {
    const LfPositions lf(result.textView);
    // The text of a span is what lies between its positions in the text as
    // written: a CR that lost its LF to the next span is not part of it.
    const QString written = withLineBreaks(result.textView, LineBreaks::Lf);
    // The article as read, line breaks as LF, for the stretch each
    // replacement stands for.
    const LfPositions lfSource(result.article);
    const QString article = withLineBreaks(result.article, LineBreaks::Lf);
    const LibraryImage& image = library.image();
    for (const RewriteSpan& span : result.spans) {
        SpanReport s;
        s.begin = lf(span.begin);
        s.end = lf(span.end);
        s.text = QStringView(written).mid(s.begin, s.end - s.begin);
        s.keyword = span.kind == RewriteSpan::Kind::Keyword;
        if (!s.keyword) {
            // Only replacement spans have a row; span.row is a zero-based index into the image's
            // rows, read unchecked, so the library must be the one the rewrite used.
            const auto& row = image.rows()[std::size_t(span.row)];
            s.row = span.row + 1;
            s.word = image.string(row.word);
            s.replacement = image.string(row.replacement);
            // Source positions refer to result.article and are mapped with that text's own CR
            // positions, not the text view's.
            s.sourceBegin = lfSource(span.sourceBegin);
            s.sourceEnd = lfSource(span.sourceEnd);
            s.original = QStringView(article).mid(s.sourceBegin, s.sourceEnd - s.sourceBegin);
        }
        report(s);
    }
}

// Rounds to one decimal: 37.46 becomes 374.6, then 375, then 37.5; both the object and the direct
// writer use it, so they agree.
double roundedChangeRate(const RewriteFigures& figures) {
    return std::round(figures.changeRate() * 10) / 10;
}

// The spans, their fields in the order of their names as a QJsonObject
// keeps them.
void writeSpans(JsonWriter& json, const RewriteResult& result, const SubstitutionLibrary& library) {
    json.beginArray();
    forEachSpanReport(result, library, [&json](const SpanReport& s) {
        json.beginObject();
        json.field("begin"_L1, qint64(s.begin));
        json.field("end"_L1, qint64(s.end));
        json.field("kind"_L1, s.keyword ? u"keyword" : u"replacement");
        if (!s.keyword) {
            json.field("original"_L1, s.original);
            json.field("replacement"_L1, s.replacement);
            json.field("row"_L1, qint64(s.row));
            json.field("sourceBegin"_L1, qint64(s.sourceBegin));
            json.field("sourceEnd"_L1, qint64(s.sourceEnd));
        }
        // Text falls between sourceEnd and word in name order, which is why word is written apart
        // from the other replacement fields.
        json.field("text"_L1, s.text);
        if (!s.keyword)
            json.field("word"_L1, s.word);
        json.endObject();
    });
    json.endArray();
}

}  // namespace

QJsonArray spansReport(const RewriteResult& result, const SubstitutionLibrary& library) {
    QJsonArray spans;
    forEachSpanReport(result, library, [&spans](const SpanReport& s) {
        // QJsonObject sorts its keys itself, so the insertion order here does not change the
        // output.
        QJsonObject span{{"begin", s.begin}, {"end", s.end}, {"text", s.text.toString()}};
        if (s.keyword) {
            span.insert("kind", "keyword");
        } else {
            span.insert("kind", "replacement");
            span.insert("row", s.row);
            span.insert("word", s.word.toString());
            span.insert("replacement", s.replacement.toString());
            span.insert("sourceBegin", s.sourceBegin);
            span.insert("sourceEnd", s.sourceEnd);
            span.insert("original", s.original.toString());
        }
        spans.append(span);
    });
    return spans;
}

QJsonObject figuresReport(const RewriteFigures& figures) {
    return {{"replacements", figures.replacements},
            {"entries", figures.entries},
            {"changeRate", roundedChangeRate(figures)},
            {"keywords", figures.keywords}};
}

QJsonObject recordFigures(const RewriteResult& result, const SubstitutionLibrary& library,
                          bool withSpans) {
    QJsonObject figures = figuresReport(result.figures);
    if (withSpans)
        figures.insert("spans", spansReport(result, library));
    return figures;
}

QByteArray recordJson(QByteArrayView idJson, QStringView text, const RewriteResult& result,
                      const SubstitutionLibrary& library, bool withSpans, RecordOrder order) {
    QByteArray record;
    appendRecordJson(record, idJson, text, result, library, withSpans, order);
    return record;
}

void appendRecordJson(QByteArray& record, QByteArrayView idJson, QStringView text,
                      const RewriteResult& result, const SubstitutionLibrary& library,
                      bool withSpans, RecordOrder order) {
    JsonWriter json(record);
    const bool byName = order == RecordOrder::ByName;
    // Writes nothing when idJson is null, so the record then has no id key; otherwise its bytes go
    // in unchanged as the value.
    const auto id = [&] {
        if (idJson.isNull())
            return;
        json.key("id"_L1);
        json.rawValue(idJson);
    };
    json.beginObject();
    // IdAndTextFirst writes id and text ahead of the figures; ByName puts them where their names
    // fall: changeRate, entries, id, keywords, replacements, spans, text.
    if (!byName) {
        id();
        json.key("text"_L1);
        json.valueWithLfBreaks(text);
    }
    const RewriteFigures& figures = result.figures;
    json.field("changeRate"_L1, roundedChangeRate(figures));
    json.field("entries"_L1, qint64(figures.entries));
    if (byName)
        id();
    json.field("keywords"_L1, qint64(figures.keywords));
    json.field("replacements"_L1, qint64(figures.replacements));
    if (withSpans) {
        json.key("spans"_L1);
        writeSpans(json, result, library);
    }
    if (byName) {
        json.key("text"_L1);
        json.valueWithLfBreaks(text);
    }
    json.endObject();
}

}  // namespace zv::rewrite
