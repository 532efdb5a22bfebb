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
