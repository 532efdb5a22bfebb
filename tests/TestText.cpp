/*
 * Data-driven QtTest cases for the text helpers: trimming spaces, normalising line breaks, finding
 * the next unit at or below CR, reading numbers, writing numbers and counting terminal columns.
 * Each slot ending in _data fills rows that the slot of the same name without _data reads with
 * QFETCH, so their column names and types must match. Rows compare one input with one expected
 * result; lineBreaks_areFoundAtEveryPlace builds its own expectations instead.
 */
#include "util/Text.h"

#include <QRegularExpression>
#include <QTest>

using namespace zv;
using namespace Qt::StringLiterals;

class TestText : public QObject {
    Q_OBJECT

private slots:
    void trimSpaces_removesOnlyAsciiSpaces_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        // A null QString compares equal to an empty one, so the empty and only-spaces rows expect
        // QString().
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("only spaces") << QStringLiteral("   ") << QString();
        QTest::newRow("both ends") << QStringLiteral("  面对 ") << QStringLiteral("面对");
        QTest::newRow("inner space stays") << QStringLiteral(" a b ") << QStringLiteral("a b");
        // Tab is not U+0020, so only the trailing space goes.
        QTest::newRow("tab stays") << QStringLiteral("\t词 ") << QStringLiteral("\t词");
        // U+3000 stays at both ends; only the final ASCII space is removed.
        QTest::newRow("full-width space stays")
            << QStringLiteral("\u3000词\u3000 ") << QStringLiteral("\u3000词\u3000");
        QTest::newRow("no-break space stays")
            << QStringLiteral("\u00a0x") << QStringLiteral("\u00a0x");
    }
    void trimSpaces_removesOnlyAsciiSpaces() {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(trimSpaces(input), expected);
    }

    void withCrLfBreaks_makesEveryBreakCrLf_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("crlf kept") << QStringLiteral("a\r\nb") << QStringLiteral("a\r\nb");
        QTest::newRow("lone lf") << QStringLiteral("a\nb\n") << QStringLiteral("a\r\nb\r\n");
        QTest::newRow("lone cr") << QStringLiteral("a\rb") << QStringLiteral("a\r\nb");
        // The lone CR becomes a CR LF pair and the CR LF that follows stays, giving two breaks.
        QTest::newRow("cr cr lf") << QStringLiteral("\r\r\n") << QStringLiteral("\r\n\r\n");
        // LF followed by CR is not a pair: each is a break of its own.
        QTest::newRow("lf cr is two breaks")
            << QStringLiteral("\n\r") << QStringLiteral("\r\n\r\n");
        QTest::newRow("no break") << QStringLiteral("，。") << QStringLiteral("，。");
    }
    void withCrLfBreaks_makesEveryBreakCrLf() {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(withCrLfBreaks(input), expected);
    }

    // Texts are searched for breaks several units at a stroke: a break (or a
    // unit just around CR) at every place of a longer text, among units far
    // above CR as Chinese is.
    void lineBreaks_areFoundAtEveryPlace() {
        // Tab lies below CR and U+000E just above it, so neither is a break but both test the edge
        // of the search for units up to CR.
        for (const QString& mark : {u"\r"_s, u"\n"_s, u"\r\n"_s, u"\t"_s, u"\x0E"_s, u"\n\r"_s,
                                    u"\r\n\r\n"_s, u"\r\r\n\n"_s}) {
            // at runs from 0 to 40 inclusive, so the mark is also placed before the first and
            // after the last character.
            for (int at = 0; at <= 40; ++at) {
                QString text(40, u'面');
                text.insert(at, mark);
                QString expected = text;
                // The expectation is built in two steps: every break becomes LF, then every LF
                // becomes CR LF. For "\r\r\n\n", that gives "\n\n\n" and then three CR LF pairs.
                expected.replace(u"\r\n"_s, u"\n"_s).replace(u'\r', u'\n');
                expected.replace(u"\n"_s, u"\r\n"_s);
                QCOMPARE(withCrLfBreaks(text), expected);
                // withCrLfAs folds each CR LF pair into the given unit and leaves lone CR and LF
                // as they are.
                QCOMPARE(withCrLfAs(text, u'\n'), QString(text).replace(u"\r\n"_s, u"\n"_s));
                // expected holds only CR LF breaks, so every break is folded to one CR.
                QCOMPARE(withCrLfAs(expected, u'\r'),
                         QString(expected).replace(u"\r\n"_s, u"\r"_s));
                const char16_t* const begin = QStringView(text).utf16();
                // The reference is the first unit from U+0000 to CR. A tab is found this way, but
                // U+000E is not, so with that mark alone the result is the text's full length of
                // 41.
                const qsizetype first = text.indexOf(QRegularExpression(u"[\\x00-\\r]"_s));
                QCOMPARE(nextUnitUpToCr(begin, begin + text.size()) - begin,
                         first < 0 ? text.size() : first);
            }
        }
    }

    void numberValue_readsWholeTrimmedNumbers_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("isNumber");
        QTest::addColumn<double>("value");
        QTest::newRow("integer") << QStringLiteral("1") << true << 1.0;
        QTest::newRow("spaces around") << QStringLiteral(" 2 ") << true << 2.0;
        QTest::newRow("real") << QStringLiteral("1.0") << true << 1.0;
        QTest::newRow("negative") << QStringLiteral("-3") << true << -3.0;
        // The value column is only read when isNumber is true.
        QTest::newRow("empty") << QString() << false << 0.0;
        QTest::newRow("text") << QStringLiteral("abc") << false << 0.0;
        QTest::newRow("number then text") << QStringLiteral("1x") << false << 0.0;
        // Only spaces are trimmed, so a leading tab makes the whole text not a number.
        QTest::newRow("tab is not trimmed") << QStringLiteral("\t1") << false << 0.0;
    }
    void numberValue_readsWholeTrimmedNumbers() {
        QFETCH(QString, input);
        QFETCH(bool, isNumber);
        QFETCH(double, value);
        const auto result = numberValue(input);
        QCOMPARE(result.has_value(), isNumber);
        if (isNumber)
            QCOMPARE(*result, value);
    }

    void generalNumberText_usesShortestGeneralForm() {
        QCOMPARE(generalNumberText(20.0), QStringLiteral("20"));
        QCOMPARE(generalNumberText(2.5), QStringLiteral("2.5"));
        // The small binary error in 0.1 + 0.2 must not show in the text.
        QCOMPARE(generalNumberText(0.1 + 0.2), QStringLiteral("0.3"));
        // Large values switch to the exponent form with a signed exponent.
        QCOMPARE(generalNumberText(1e20), QStringLiteral("1e+20"));
    }

    // Help columns line up in a Chinese terminal only when every character
    // is counted as the terminal draws it.
    void displayWidth_countsColumnsAsAChineseTerminal_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qsizetype>("width");
        QTest::newRow("ascii") << u"--seed N"_s << qsizetype(8);
        // Each Han character takes two columns: three characters give 6.
        QTest::newRow("chinese") << u"伪原创"_s << qsizetype(6);
        QTest::newRow("fullwidth sign") << u"，Ａ"_s << qsizetype(4);
        QTest::newRow("halfwidth katakana") << u"ｶ"_s << qsizetype(1);
        // Curly quotes, dash and ellipsis are counted as two columns each, five characters giving
        // 10, as a Chinese terminal draws them.
        QTest::newRow("quotes, dash, ellipsis") << u"“词”—…"_s << qsizetype(10);
        // U+20000 is one character in two UTF-16 units and takes two columns, plus one for "a":
        // the count goes by character, not by unit.
        QTest::newRow("beyond the basic plane") << u"𠀀a"_s << qsizetype(3);
        QTest::newRow("hangul") << u"한"_s << qsizetype(2);
        // A precomposed accented letter is one character and one column.
        QTest::newRow("accented latin") << u"é"_s << qsizetype(1);
    }
    void displayWidth_countsColumnsAsAChineseTerminal() {
        QFETCH(QString, text);
        QFETCH(qsizetype, width);
        QCOMPARE(displayWidth(text), width);
    }
};

// Q_OBJECT in a .cpp file needs the moc output included here.
QTEST_GUILESS_MAIN(TestText)
#include "TestText.moc"
