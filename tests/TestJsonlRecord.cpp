// The fast reading of a stream's line takes only what Qt's reader reads, to
// the same id and text; whatever it leaves goes to Qt's reader, so a line's
// answer, errors and all, is what it was when Qt read every line.
#include "cli/JsonlRecord.h"
#include "util/JsonWriter.h"
#include "util/Text.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTest>

using namespace zv;
using namespace zv::cli;
using namespace Qt::StringLiterals;

namespace {

// What Qt's reader makes of a line, when it is a record: the id as written
// back, and the text.
std::optional<std::pair<QByteArray, QString>> readByQt(const QByteArray& line) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(line, &error);
    // Anything that is not an object with a string or number id and a string text is not a record
    // to Qt.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonValue id = document.object().value("id"_L1);
    const QJsonValue text = document.object().value("text"_L1);
    if (!(id.isString() || id.isDouble()) || !text.isString())
        return std::nullopt;
    // The id is written back compactly so it can be compared byte for byte with the fast reader's
    // idJson.
    return std::pair{compactJson(id), text.toString()};
}

// The fast reading agrees with Qt's wherever it reads a line at all.
void checkAgainstQt(const QByteArray& line) {
    const std::optional<PlainRecord> fast = readPlainRecord(line);
    // Declining a line is always allowed, since such lines go to Qt's reader. Only an accepted
    // line has to agree.
    if (!fast)
        return;
    const auto qt = readByQt(line);
    // The failure message shows the line with every byte except these punctuation and space
    // characters percent-encoded, so control and non-ASCII bytes stay legible in the log.
    QVERIFY2(qt.has_value(), line.toPercentEncoding(" {}\":,[]").constData());
    QCOMPARE(fast->idJson, qt->first);
    // No line accepted fast may have a NUL in Qt's reading of its text.
    QVERIFY(!qt->second.contains(QChar(0)));
    // The fast reader's article carries CR LF breaks, so Qt's text is converted the same way
    // before comparing.
    QCOMPARE(fast->article, withCrLfBreaks(qt->second));
    const QJsonValue id = QJsonDocument::fromJson(line).object().value("id"_L1);
    // idName is the string itself for a string id, and the compact JSON digits for a number id.
    QCOMPARE(fast->idName, id.isString() ? id.toString() : QString::fromUtf8(qt->first));
}

}  // namespace

class TestJsonlRecord : public QObject {
    Q_OBJECT

private slots:
    void plainRecords_areReadFast_asQtReadsThem_data() {
        QTest::addColumn<QByteArray>("line");
        const auto row = [](const char* name, const QByteArray& line) {
            QTest::newRow(name) << line;
        };
        // Each row must be accepted fast and then read the same way by Qt. The rows cover key
        // order, escapes of every kind, escaped surrogate pairs, 64-bit limits, nested other
        // fields and whitespace around tokens.
        row("number id", "{\"id\": 1, \"text\": \"我们面对这个问题，\\n他说。\"}");
        row("string id", "{\"text\": \"面对\", \"id\": \"文章-1\"}");
        row("escapes",
            "{\"id\": \"a\\\"b\\\\c\\/d\\u0041\\n\", \"text\": "
            "\"\\t\\u9762\\u5BF9\\r\\n\\\"x\\\"\"}");
        row("a pair escaped", "{\"id\": 2, \"text\": \"\\ud83d\\ude00 😀\"}");
        row("negative and zero ids", "{\"id\": -0, \"text\": \"\"}");
        row("the largest ids", "{\"id\": 9223372036854775807, \"text\": \"a\"}");
        row("the smallest ids", "{\"id\": -9223372036854775808, \"text\": \"a\"}");
        // 2^53 + 1 has no exact double, so the id must come out digit for digit as Qt writes it.
        row("past 2^53", "{\"id\": 9007199254740993, \"text\": \"a\"}");
        row("other fields",
            "{\"id\": 3, \"meta\": {\"a\": [1, true, null, \"x\"]}, \"text\": \"b\"}");
        row("spaces around", " \t{ \"id\" : 4 ,\r\n\"text\" : \"c\" } \t");
        // Keys are matched after unescaping, so these still name id and text.
        row("escaped key", "{\"\\u0069d\": 5, \"te\\u0078t\": \"d\"}");
        row("every kind of line break",
            "{\"id\": 8, \"text\": \"a\\rb\\r\\nc\\n\\rd\\r\\r\\ne\\n\"}");
        row("a byte order mark after an escape", "{\"id\": 6, \"text\": \"x\\n\xEF\xBB\xBFy\"}");
        row("a byte order mark inside", "{\"id\": 6, \"text\": \"x\xEF\xBB\xBFy\"}");
        row("noncharacters", "{\"id\": 7, \"text\": \"\xEF\xBF\xBE\xEF\xB7\x90\xF4\x8F\xBF\xBF\"}");
    }
    void plainRecords_areReadFast_asQtReadsThem() {
        QFETCH(QByteArray, line);
        QVERIFY(readPlainRecord(line).has_value());
        checkAgainstQt(line);
    }

    // Lines whose answer only Qt's reader can give as before: each left to
    // it, whether Qt reads it as a record or not.
    void otherLines_areLeftToQt_data() {
        QTest::addColumn<QByteArray>("line");
        const auto row = [](const char* name, const QByteArray& line) {
            QTest::newRow(name) << line;
        };
        row("not JSON", "面对");
        row("not an object", "[1, 2]");
        row("a number", "5");
        row("cut short", "{\"id\": 1, \"text\": \"面对");
        row("garbage after", "{\"id\": 1, \"text\": \"a\"} x");
        row("a second value", "{\"id\": 1, \"text\": \"a\"} {}");
        row("no id", "{\"text\": \"a\"}");
        row("no text", "{\"id\": 1}");
        row("id of another kind", "{\"id\": [1], \"text\": \"a\"}");
        row("id null", "{\"id\": null, \"text\": \"a\"}");
        row("text of another kind", "{\"id\": 1, \"text\": 5}");
        row("text an object", "{\"id\": 1, \"text\": {\"a\": \"b\"}}");
        // Only whole numbers that fit in 64 bits are taken fast as ids. Fractions, exponents and
        // larger values go to Qt.
        row("a fraction id", "{\"id\": 7.5, \"text\": \"a\"}");
        row("an exponent id", "{\"id\": 1e3, \"text\": \"a\"}");
        row("past 64 bits", "{\"id\": 9223372036854775808, \"text\": \"a\"}");
        // A fraction or a huge number anywhere on the line sends the whole line to Qt, even when
        // the id and text are plain.
        row("a fraction elsewhere", "{\"id\": 1, \"x\": 0.5, \"text\": \"a\"}");
        row("a huge number elsewhere", "{\"id\": 1, \"x\": 1e400, \"text\": \"a\"}");
        row("a leading zero", "{\"id\": 01, \"text\": \"a\"}");
        // Repeated keys are left to Qt's reader, whichever value it keeps.
        row("a repeated id", "{\"id\": 1, \"id\": 2, \"text\": \"a\"}");
        row("a repeated text", "{\"id\": 1, \"text\": \"a\", \"text\": \"b\"}");
        // Escaped lone surrogates, in the text or in the id, are left to Qt.
        row("a lone high surrogate", "{\"id\": 6, \"text\": \"\\ud800面对\"}");
        row("a lone low surrogate", "{\"id\": 6, \"text\": \"\\udc00面对\"}");
        row("a lone surrogate in the id", "{\"id\": \"\\udfff\", \"text\": \"a\"}");
        // Qt's reader drops it there.
        row("a byte order mark opening the text", "{\"id\": 6, \"text\": \"\xEF\xBB\xBFx\"}");
        row("a byte order mark opening the id", "{\"id\": \"\xEF\xBB\xBFx\", \"text\": \"a\"}");
        row("a byte order mark opening a key",
            "{\"\xEF\xBB\xBFid\": 1, \"id\": 2, \"text\": \"a\"}");
        // A NUL, escaped or raw, is never taken fast, matching the check that accepted text holds
        // none.
        row("a NUL character", "{\"id\": 5, \"text\": \"面\\u0000对\"}");
        row("an unknown escape", "{\"id\": 1, \"text\": \"\\q\"}");
        row("a raw control character", "{\"id\": 1, \"text\": \"a\tb\"}");
        row("invalid UTF-8", "{\"id\": 4, \"text\": \"\xE9\x9D\"}");
        row("invalid UTF-8 in another field", "{\"id\": 4, \"x\": \"\xC0\xAF\", \"text\": \"a\"}");
        row("invalid UTF-8 in a key", "{\"id\": 4, \"\xFF\": 1, \"text\": \"a\"}");
        row("an encoded surrogate", "{\"id\": 4, \"text\": \"\xED\xA0\x80\"}");
        row("past U+10FFFF", "{\"id\": 4, \"text\": \"\xF4\x90\x80\x80\"}");
        // The explicit length keeps the bytes from the embedded NUL onward, which construction
        // from a C string would drop.
        row("a NUL byte inside", QByteArray("{\"id\": 1, \"text\": \"a\0b\"}", 25));
        row("a NUL byte after", QByteArray("{\"id\": 1, \"text\": \"a\"}\0x", 25));
        // 2000 nested brackets sit in a field the record does not need.
        row("deep nesting", "{\"id\": 1, \"text\": \"a\", \"x\": " + QByteArray(2000, '[') +
                                QByteArray(2000, ']') + "}");
        row("a trailing comma", "{\"id\": 1, \"text\": \"a\",}");
        row("single quotes", "{'id': 1, 'text': 'a'}");
        row("NaN", "{\"id\": NaN, \"text\": \"a\"}");
    }
    void otherLines_areLeftToQt() {
        QFETCH(QByteArray, line);
        // Every such line must be declined, whatever Qt makes of it.
        QVERIFY(!readPlainRecord(line).has_value());
    }

    // Records cut, spliced and sprinkled with bytes that JSON, UTF-8 and
    // escapes treat specially: wherever the fast reading takes one, Qt
    // reads it to the same record.
    void mangledRecords_readFast_onlyAsQtReadsThem() {
        // The pieces touch escapes, JSON structure, number syntax, raw high bytes, a byte order
        // mark, a NUL and the two key names.
        const QByteArray pieces[] = {"\\",
                                     "\\u",
                                     "d800",
                                     "\\udc00",
                                     "\\ud83d\\ude00",
                                     "\"",
                                     "\xE9\x9D\xA2",
                                     "\xED",
                                     "\xA0",
                                     "\xFF",
                                     "\xF4",
                                     "\x80",
                                     "{",
                                     "}",
                                     "[",
                                     "]",
                                     ",",
                                     ":",
                                     "0",
                                     "-",
                                     ".5",
                                     "e9",
                                     "null",
                                     "\t",
                                     "\n",
                                     "\\r",
                                     "\xEF\xBB\xBF",
                                     QByteArray(1, '\0'),
                                     "\"id\"",
                                     "\"text\""};
        // A record with escapes in its text and another field after it, so that edits land in
        // every part.
        const QByteArray base =
            "{\"id\": 12, \"text\": \"面对\\n这个\\\"问题\\\"\", \"x\": [1, \"y\"]}";
        // The fixed seed makes a failing line reproducible.
        QRandomGenerator random(11);
        int readFast = 0;
        for (int i = 0; i < 20000; ++i) {
            QByteArray line = base;
            // Each line gets one to three edits at random places, the end included: insert a
            // piece, remove one to three bytes, or insert one random byte.
            for (int edits = 1 + int(random.bounded(3)); edits > 0; --edits) {
                const qsizetype at = random.bounded(line.size() + 1);
                switch (random.bounded(3)) {
                    case 0:
                        line.insert(at, pieces[random.bounded(int(std::size(pieces)))]);
                        break;
                    case 1:
                        line.remove(at, 1 + random.bounded(3));
                        break;
                    default:
                        line.insert(at, char(random.bounded(256)));
                        break;
                }
            }
            readFast += readPlainRecord(line) ? 1 : 0;
            checkAgainstQt(line);
            // A failed check in the helper returns only from the helper. Stopping here keeps one
            // fault from being reported thousands of times.
            if (QTest::currentTestFailed())
                return;
        }
        // Without this check, a fast reader that declined every line would pass.
        QVERIFY(readFast > 1000);  // the check saw records read both ways
    }

    // Texts of random bytes, mostly high ones: the one-pass decoding takes
    // as valid UTF-8 just what Qt takes, to the same characters.
    void randomBytes_decodeAsQtDecodesThem() {
        QRandomGenerator random(5);
        // Half the bytes come from this list and half are uniform over 0 to 255. Each text has one
        // to six bytes.
        const unsigned char starts[] = {0x00, 0x0A, 0x0D, 0x41, 0x7F, 0x80, 0xBF, 0xC0,
                                        0xC1, 0xC2, 0xDF, 0xE0, 0xE1, 0xED, 0xEE, 0xEF,
                                        0xF0, 0xF4, 0xF5, 0xFF, 0x9F, 0xA0, 0x8F, 0x90};
        int valid = 0;
        for (int i = 0; i < 50000; ++i) {
            QByteArray text;
            for (int n = 1 + int(random.bounded(6)); n > 0; --n) {
                const unsigned char byte = random.bounded(2)
                                               ? starts[random.bounded(int(std::size(starts)))]
                                               : (unsigned char)(random.bounded(256));
                // Quotes and backslashes are dropped so the bytes stay inside the string literal
                // and never start an escape. Only decoding is under test here.
                if (byte != '"' && byte != '\\')
                    text += char(byte);
            }
            const QByteArray line = "{\"id\": 1, \"text\": \"" + text + "\"}";
            valid += readPlainRecord(line) ? 1 : 0;
            checkAgainstQt(line);
            if (QTest::currentTestFailed())
                return;
        }
        // Enough texts must decode as valid for the comparison with Qt to mean something.
        QVERIFY(valid > 1000);
    }
};

QTEST_GUILESS_MAIN(TestJsonlRecord)
#include "TestJsonlRecord.moc"
