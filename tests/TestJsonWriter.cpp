// The direct JSON writer and the records written with it give the bytes
// Qt's writer gives for the same values: the stream's lines and the
// service's answers did not change when Qt's writer left their path.
#include "RewriteCases.h"
#include "rewrite/RewriteJson.h"
#include "util/JsonWriter.h"
#include "util/Text.h"
#include "util/TextCodec.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTest>
#include <cmath>

using namespace zv;
using namespace zv::rewrite;
using namespace Qt::StringLiterals;

namespace {

// These are the reference bytes that every comparison in this file is made against.
QByteArray byQt(const QJsonValue& value) {
    return compactJson(value);
}

template <typename Value>
QByteArray written(const Value& value) {
    // Each call writes a single value into a fresh array, so nothing from an earlier value can
    // come before it.
    QByteArray out;
    JsonWriter json(out);
    json.value(value);
    return out;
}

// The stream's line as it was built before: id and text first, then the
// figures in the order a QJsonObject keeps them.
QByteArray streamLineByQt(const QJsonValue& id, const QString& text, const QJsonObject& rest) {
    QByteArray line = "{\"id\":" + byQt(id) + ",\"text\":" + byQt(text);
    // QJsonObject iterates its keys in sorted order, so the remaining figures follow id and text
    // alphabetically.
    for (auto field = rest.begin(); field != rest.end(); ++field)
        line += ',' + byQt(field.key()) + ':' + byQt(field.value());
    return line + '}';
}

}  // namespace

class TestJsonWriter : public QObject {
    Q_OBJECT

private slots:
    void strings_areEscapedAsQtEscapesThem_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        QTest::newRow("Chinese and ASCII") << u"我们面对 the problem，他说。"_s;
        QTest::newRow("quotes and backslashes") << u"\"a\\b\" / '"_s;
        QTest::newRow("line breaks and tabs") << u"a\r\nb\n\tc\b\f"_s;
        QString controls;
        // Units 0 to 0x1F, plus the DEL the row adds, cover every escape the writer may need.
        for (char16_t c = 0; c < 0x20; ++c)
            controls += QChar(c);
        QTest::newRow("every control character") << controls + QChar(0x7F);
        QTest::newRow("two-byte characters") << u"é ß ѐ ߿"_s;
        QTest::newRow("a surrogate pair") << u"😀 𠀀"_s;
        QTest::newRow("a lone high surrogate") << u"a"_s + QChar(0xD800) + u"b"_s + QChar(0xDBFF);
        QTest::newRow("a lone low surrogate") << QString(QChar(0xDC00)) + u"x"_s + QChar(0xDFFF);
        QTest::newRow("reversed pair") << QString(QChar(0xDE00)) + QChar(0xD83D);
        QTest::newRow("noncharacters and a byte order mark") << u"\uFFFE\uFFFF\uFDD0\uFEFF"_s;
    }
    void strings_areEscapedAsQtEscapesThem() {
        QFETCH(QString, text);
        QCOMPARE(written(QStringView(text)), byQt(text));
        // The same text handed over as UTF-8, where it has no lone halves.
        if (QString::fromUtf8(text.toUtf8()) == text) {
            QByteArray out;
            JsonWriter(out).utf8Value(text.toUtf8());
            QCOMPARE(out, byQt(text));
        }
    }

    void randomStrings_areEscapedAsQtEscapesThem() {
        // The fixed seed makes any failing text reproducible.
        QRandomGenerator random(7);
        for (int i = 0; i < 2000; ++i) {
            QString text;
            for (int n = int(random.bounded(12)); n > 0; --n) {
                // Five kinds of unit are chosen evenly: CR or LF, 0 to 0x7F, 0x80 to 0x7FF, 0x800
                // to 0xFFFF, and surrogates from 0xD800 to 0xDFFF. This way both chance CR LF
                // pairs and lone halves occur, and each text has 0 to 11 units.
                const char16_t kinds[] = {char16_t(random.bounded(2) ? u'\r' : u'\n'),
                                          char16_t(random.bounded(0x80)),
                                          char16_t(0x80 + random.bounded(0x780)),
                                          char16_t(0x800 + random.bounded(0xF800)),
                                          char16_t(0xD800 + random.bounded(0x800))};
                text += QChar(kinds[random.bounded(int(std::size(kinds)))]);
            }
            QCOMPARE(written(QStringView(text)), byQt(text));
            QByteArray withLf;
            // valueWithLfBreaks must give the bytes of the text after each CR LF pair becomes LF.
            // A lone CR or LF is kept as it is.
            JsonWriter(withLf).valueWithLfBreaks(text);
            QCOMPARE(withLf, byQt(QString(text).replace(u"\r\n"_s, u"\n"_s)));
        }
    }

    // Runs of Chinese and of plain ASCII, written eight units at once,
    // broken by each kind of unit at every place.
    void plainRuns_areEscapedAsQtEscapesThem() {
        for (const QString& run :
             {u"面对终点，系统软件。"_s.repeated(3), u"Debian GNU/Linux 12 "_s.repeated(2)}) {
            for (const char16_t unit :
                 {u'\r', u'\n', u'"', u'\\', u'a', char16_t(0x1F), char16_t(0x7F), char16_t(0x80),
                  char16_t(0x7FF), char16_t(0x800), char16_t(0xD7FF), char16_t(0xD83D),
                  char16_t(0xDE00), char16_t(0xE000), char16_t(0xFFFF)}) {
                // at runs up to run.size() inclusive, so the unit lands before, inside and after
                // each run. That is 31 places in the 30-unit Chinese run and 41 in the 40-unit
                // ASCII run, crossing every eight-unit boundary.
                for (qsizetype at = 0; at <= run.size(); ++at) {
                    const QString text = QString(run).insert(at, QChar(unit));
                    QCOMPARE(written(QStringView(text)), byQt(text));
                }
            }
        }
    }

    void numbers_areWrittenAsQtWritesThem() {
        // These are whole numbers, including 2^53 and both ends of qint64.
        for (const qint64 n :
             {qint64(0), qint64(-1), qint64(42), qint64(1) << 53,
              std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::min()})
            QCOMPARE(written(n), byQt(n));
        // Every change rate a record can have, rounded as the figures are.
        for (int tenths = 0; tenths <= 1000; ++tenths) {
            // Multiplying by 10, rounding and dividing again gives 0.0 to 100.0 in steps of 0.1.
            // For example, tenths 37 gives 3.7 × 10, rounded to 37, then divided to 3.7.
            const double rate = std::round(tenths / 10.0 * 10) / 10;
            QCOMPARE(written(rate), byQt(rate));
        }
        // Negative zero, 2^53 + 1 (which no double holds, so it reads as 2^53) and 1/3 with its
        // long digit string test how the digits of each value are chosen.
        for (const double d : {0.5, -0.0, 1e-7, 123456.789, 1e20, 9007199254740993.0,
                               -9007199254740992.0, 1.0 / 3, 1e300})
            QCOMPARE(written(d), byQt(d));
    }

    void nestedValues_areSeparatedAsQtSeparatesThem() {
        QByteArray out;
        JsonWriter json(out);
        // The expected bytes are {"a":1,"b":[{},[],"x"],"c":null}. The keys are already in sorted
        // order, so Qt's object gives the same order as the calls.
        json.beginObject();
        json.field("a"_L1, qint64(1));
        json.key("b"_L1);
        json.beginArray();
        json.beginObject();
        json.endObject();
        json.beginArray();
        json.endArray();
        json.value(u"x");
        json.endArray();
        json.key("c"_L1);
        // rawValue writes null as given, not as a quoted string.
        json.rawValue("null");
        json.endObject();
        QCOMPARE(out, QJsonDocument(QJsonObject{{"a", 1},
                                                {"b", QJsonArray{QJsonObject(), QJsonArray(), "x"}},
                                                {"c", QJsonValue::Null}})
                          .toJson(QJsonDocument::Compact));
    }

    // Records of rewrites with replacements that chain, keywords, line
    // breaks of every kind and HTML: the direct record is the one built
    // from recordFigures through Qt, in the stream's order and the
    // service's.
    void records_areTheBytesQtWritesForThem() {
        // The second and third rows chain, since the replacement of 终点 is itself a word the
        // library replaces. The replacements also bring in a quote, and the last row adds a
        // backslash and a tab.
        const std::vector<store::ContentRow> rows{{u"面对"_s, u"面临"_s},
                                                  {u"终点"_s, u"起点"_s},
                                                  {u"起点"_s, u"出发\"点"_s},
                                                  {u"a\\b"_s, u"x\ty"_s}};
        const SubstitutionLibrary library(rows);
        // The articles are: an empty one; one with CR LF, lone CR and lone LF breaks; one with
        // HTML, a control character and a surrogate pair; and one with no word to replace.
        const QString articles[] = {QString(), u"面对终点，\r\n面对\r起点\n"_s,
                                    u"<b>面对</b> a\\b, \u0001 😀"_s, u"没有可替换的词"_s};
        const QJsonValue ids[] = {QJsonValue(7), QJsonValue(u"文章 \"1\""_s), QJsonValue(2.5)};
        int n = 0;
        for (const QString& article : articles) {
            for (const bool keywords : {false, true}) {
                RewriteRequest request;
                // The source gets CR LF breaks, and the expected text below turns them back into
                // LF.
                request.source = withCrLfBreaks(article);
                request.options.insertKeywords = keywords;
                request.options.frequency = 1;
                request.options.keywords[0].keyword = u"关键\\词"_s;
                SeededRandom random(3);
                const RewriteResult result = rewriteTraced(std::move(request), library, random);
                const QString text = withLineBreaks(result.output, LineBreaks::Lf);
                // n rises once per article and keyword setting, so the number, string and fraction
                // ids rotate over the eight rewrites.
                const QJsonValue& id = ids[n++ % 3];
                for (const bool withSpans : {false, true}) {
                    const QJsonObject figures = recordFigures(result, library, withSpans);
                    // In stream order the rewritten output goes in with its CR LF breaks and must
                    // come out with LF breaks, as in the hand-built line.
                    QCOMPARE(recordJson(byQt(id), result.output, result, library, withSpans,
                                        RecordOrder::IdAndTextFirst),
                             streamLineByQt(id, text, figures));
                    // In name order every field, id and text included, is sorted, which matches
                    // Qt's compact object.
                    QJsonObject answer = figures;
                    answer.insert(u"id"_s, id);
                    answer.insert(u"text"_s, text);
                    QCOMPARE(
                        recordJson(byQt(id), text, result, library, withSpans, RecordOrder::ByName),
                        QJsonDocument(answer).toJson(QJsonDocument::Compact));
                }
            }
        }
    }

    void aRecordWithoutId_leavesItOut() {
        const SubstitutionLibrary library(std::vector<store::ContentRow>{{u"面对"_s, u"面临"_s}});
        RewriteRequest request;
        request.source = u"面对"_s;
        SeededRandom random(1);
        const RewriteResult result = rewriteTraced(std::move(request), library, random);
        QJsonObject answer = recordFigures(result, library, false);
        answer.insert(u"text"_s, u"面临"_s);
        // An empty id leaves the key out altogether, so the answer built for comparison has no id.
        QCOMPARE(recordJson({}, u"面临", result, library, false, RecordOrder::ByName),
                 QJsonDocument(answer).toJson(QJsonDocument::Compact));
    }
};

QTEST_GUILESS_MAIN(TestJsonWriter)
#include "TestJsonWriter.moc"
