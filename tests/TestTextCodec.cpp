// Reading text files in the encodings users have, and writing them back.
#include "TestSupport.h"
#include "util/TextCodec.h"

#include <QStringEncoder>
#include <QTest>

using namespace zv;
using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(zv::TextEncoding)
Q_DECLARE_METATYPE(zv::LineBreaks)

using test::gbk;

class TestTextCodec : public QObject {
    Q_OBJECT

private slots:
    void decode_findsTheEncoding_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<TextEncoding>("encoding");
        QTest::addColumn<QString>("text");
        const QString sample = u"面对→面临\r\n𠮷野家"_s;
        QTest::newRow("UTF-8") << sample.toUtf8() << TextEncoding::Utf8 << sample;
        QTest::newRow("UTF-8 with a byte order mark")
            << QByteArray("\xEF\xBB\xBF") + sample.toUtf8() << TextEncoding::Utf8WithBom << sample;
        QByteArray le("\xFF\xFE");
        le.append(reinterpret_cast<const char*>(sample.utf16()), sample.size() * 2);
        QTest::newRow("UTF-16LE with a byte order mark") << le << TextEncoding::Utf16Le << sample;
        QStringEncoder be(QStringConverter::Utf16BE, QStringConverter::Flag::WriteBom);
        QTest::newRow("UTF-16BE with a byte order mark")
            << QByteArray(be(sample)) << TextEncoding::Utf16Be << sample;
        QTest::newRow("GBK") << gbk(u"面对→面临"_s) << TextEncoding::Gb18030 << u"面对→面临"_s;
        QTest::newRow("GB18030 beyond GBK") << gbk(sample) << TextEncoding::Gb18030 << sample;
        QTest::newRow("plain ASCII is UTF-8")
            << QByteArray("a=b\n") << TextEncoding::Utf8 << u"a=b\n"_s;
        QTest::newRow("empty") << QByteArray() << TextEncoding::Utf8 << QString();
    }
    void decode_findsTheEncoding() {
        QFETCH(QByteArray, bytes);
        QFETCH(TextEncoding, encoding);
        QFETCH(QString, text);
        const DecodedText decoded = decodeText(bytes);
        QCOMPARE(decoded.encoding, encoding);
        QCOMPARE(decoded.text, text);
        // Written back in the same encoding, the bytes are the same.
        QCOMPARE(encodeText(decoded.text, decoded.encoding), bytes);
    }

    void decode_refusesWhatIsNotText_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("a NUL byte") << QByteArray("abc\0def", 7);
        QTest::newRow("valid nowhere") << QByteArray("\x81\x20\xFF\xFF");
        QTest::newRow("a character cut off at the end") << QByteArray("\xE4\xBB\x8A\xE4\xB8");
        QTest::newRow("UTF-16 holding a NUL character") << QByteArray(
            "\xFF\xFE"
            "a\0\0\0",
            6);
        QTest::newRow("a UTF-8 mark on GBK bytes") << QByteArray("\xEF\xBB\xBF") + gbk(u"面对"_s);
    }
    void decode_refusesWhatIsNotText() {
        QFETCH(QByteArray, bytes);
        QVERIFY_THROWS_EXCEPTION(NotTextError, decodeText(bytes));
    }

    // The decoder takes half a surrogate pair as it is and an odd byte as
    // U+FFFD without a word: such UTF-16 is refused with its line, found or
    // told, or kept and pointed out for a reader that refuses line by line.
    void malformedUtf16_isRefusedWithItsLine_orPointedOut_data() {
        QTest::addColumn<QByteArray>("bytes");  // UTF-16LE without a mark
        QTest::addColumn<qsizetype>("line");
        QTest::addColumn<qsizetype>("position");
        auto le = [](const QString& text) {
            return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
        };
        QTest::newRow("a lone high half")
            << le(u"面对\n面"_s + QChar(0xD842) + u"临"_s) << qsizetype(2) << qsizetype(4);
        QTest::newRow("a lone low half")
            << le(QChar(0xDFB7) + u"野家"_s) << qsizetype(1) << qsizetype(0);
        QTest::newRow("the halves reversed")
            << le(u"a\r\nb\r\n"_s + QChar(0xDFB7) + QChar(0xD842)) << qsizetype(3) << qsizetype(6);
        QTest::newRow("an odd byte at the end")
            << le(u"面对\n面临"_s) + QByteArray("\x41") << qsizetype(2) << qsizetype(5);
    }
    void malformedUtf16_isRefusedWithItsLine_orPointedOut() {
        QFETCH(QByteArray, bytes);
        QFETCH(qsizetype, line);
        QFETCH(qsizetype, position);
        const QString lineText = QStringLiteral("第 %1 行").arg(line);
        for (const QByteArray& file : {QByteArray(QByteArray("\xFF\xFE") + bytes), bytes}) {
            const auto told =
                file.startsWith("\xFF\xFE") ? std::nullopt : std::optional(TextEncoding::Utf16Le);
            try {
                decodeText(file, told);
                QFAIL("malformed UTF-16 was taken for text");
            } catch (const NotTextError& e) {
                QVERIFY2(e.reason().startsWith(lineText), qPrintable(e.reason()));
            }
            const DecodedText kept = decodeText(file, told, Malformed::Keep);
            QCOMPARE(kept.malformed.front(), position);
        }
    }

    void lineBreaks_theMostCommonKindWins_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<LineBreaks>("breaks");
        QTest::newRow("none") << u"a"_s << LineBreaks::Lf;
        QTest::newRow("LF") << u"a\nb\n"_s << LineBreaks::Lf;
        QTest::newRow("CR LF") << u"a\r\nb\r\nc\n"_s << LineBreaks::CrLf;
        QTest::newRow("CR") << u"a\rb\r"_s << LineBreaks::Cr;
    }
    void lineBreaks_theMostCommonKindWins() {
        QFETCH(QString, text);
        QFETCH(LineBreaks, breaks);
        QCOMPARE(decodeText(text.toUtf8()).lineBreaks, breaks);
    }

    void withLineBreaks_writesEveryBreakTheSameWay() {
        QCOMPARE(withLineBreaks(u"a\r\nb\nc\rd", LineBreaks::Lf), u"a\nb\nc\nd"_s);
        QCOMPARE(withLineBreaks(u"a\r\nb\nc\rd", LineBreaks::CrLf), u"a\r\nb\r\nc\r\nd"_s);
        QCOMPARE(withLineBreaks(u"a\r\nb\n", LineBreaks::Cr), u"a\rb\r"_s);
    }

    void gbk_lacksWhatOnlyGb18030Holds() {
        QCOMPARE(unencodable(u"面对長", TextEncoding::Gbk), QString());
        QCOMPARE(unencodable(u"𠮷野家😀𠮷", TextEncoding::Gbk), u"𠮷😀"_s);
        QCOMPARE(unencodable(u"𠮷", TextEncoding::Gb18030), QString());
        const QString lone = u"a"_s + QChar(0xD842) + u"b"_s;  // half a surrogate pair
        QCOMPARE(unencodable(lone, TextEncoding::Utf8), QString(QChar(0xD842)));
        QCOMPARE(unencodable(lone, TextEncoding::Gbk), QString(QChar(0xD842)));
        QCOMPARE(encodeText(u"面对", TextEncoding::Gbk), gbk(u"面对"_s));
    }

    void names_ofEncodings() {
        QCOMPARE(encodingNamed(u"UTF-8"), TextEncoding::Utf8);
        QCOMPARE(encodingNamed(u"gbk"), TextEncoding::Gbk);
        QCOMPARE(encodingNamed(u"GB2312"), TextEncoding::Gb18030);
        QCOMPARE(encodingNamed(u"big5"), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(TestTextCodec)
#include "TestTextCodec.moc"
