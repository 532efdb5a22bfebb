// Reading text files in the encodings users have, and writing them back.
#include "TestSupport.h"
#include "util/Files.h"
#include "util/TextCodec.h"
#include "util/Utf8.h"

#include <unistd.h>
#include <QRandomGenerator>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>
#include <array>
#include <functional>

using namespace zv;
using namespace Qt::StringLiterals;

// Lets these types be used as QTest data columns and read back with QFETCH.
Q_DECLARE_METATYPE(zv::TextEncoding)
Q_DECLARE_METATYPE(zv::LineBreaks)
Q_DECLARE_METATYPE(std::optional<zv::TextEncoding>)

using test::gbk;

// ConvertInitialBom keeps a leading mark as U+FEFF in Qt's text instead of dropping it. A buffer
// of as many units as bytes is enough, since no UTF-8 sequence gives more UTF-16 units than it has
// bytes. decodedUtf8 must return nullptr exactly when Qt reports an error; otherwise it returns
// the end of the text it wrote.
void checkAgainstQt(const QByteArray& bytes) {
    QStringDecoder qt(QStringDecoder::Utf8, QStringConverter::Flag::Stateless |
                                                QStringConverter::Flag::ConvertInitialBom);
    const QString expected = qt.decode(bytes);
    QString text(bytes.size(), Qt::Uninitialized);
    char16_t* const begin = reinterpret_cast<char16_t*>(text.data());
    const char16_t* const end = decodedUtf8(bytes, begin);
    // On failure the input is shown as hexadecimal bytes separated by spaces.
    QVERIFY2((end != nullptr) == !qt.hasError(), bytes.toHex(' ').constData());
    if (end)
        QCOMPARE(QStringView(begin, end - begin), QStringView(expected));
}

namespace {

// What reading a file came to: its text, or why it was refused.
struct Outcome {
    // Empty when the file was taken as text.
    QString refusal;
    DecodedText decoded;
};

// Turns both refusals into text so a whole read and a piece-by-piece read can be compared even
// when both refuse. Other exceptions pass through and fail the test.
Outcome outcomeOf(const std::function<DecodedText()>& decode) {
    try {
        return {{}, decode()};
    } catch (const NotTextError& e) {
        return {e.reason(), {}};
    } catch (const FileError& e) {
        return {e.message(), {}};
    }
}

// Empty when two outcomes agree; else where they part, briefly, as a text
// may be megabytes long.
QString differenceOf(const Outcome& a, const Outcome& b) {
    // Compared first; when both reads were accepted, both refusals are empty.
    if (a.refusal != b.refusal)
        return u"refused with “%1”, not “%2”"_s.arg(a.refusal, b.refusal);
    const DecodedText& x = a.decoded;
    const DecodedText& y = b.decoded;
    if (x.encoding != y.encoding || x.lineBreaks != y.lineBreaks)
        return u"another encoding or line break"_s;
    if (x.malformed != y.malformed)
        return u"other malformed positions"_s;
    if (x.text == y.text)
        return {};
    // The index of the first differing unit: for "abc" and "abd" it is 2.
    qsizetype i = 0;
    while (i < x.text.size() && i < y.text.size() && x.text[i] == y.text[i])
        ++i;
    return u"the text differs from unit %1 (lengths %2 and %3)"_s.arg(i)
        .arg(x.text.size())
        .arg(y.text.size());
}

QByteArray utf16Be(const QString& text) {
    // The encoder puts the FE FF mark before the text.
    QStringEncoder be(QStringConverter::Utf16BE, QStringConverter::Flag::WriteBom);
    return be(text);
}

// UTF-16LE as the units are, a lone half of a surrogate pair too, which no
// encoder writes.
QByteArray rawUtf16Le(const QString& text) {
    // Copies the string's units as they lie in memory, two bytes each, with no mark.
    return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

// Lines of ASCII, `bytes` long, the last without its line break: what comes
// after them starts just before the end of the first block.
QByteArray asciiLines(qsizetype bytes) {
    // A line break is at every 16th byte, at indexes 15, 31, and so on. For 33 bytes, the breaks
    // are at 15 and 31 and index 32 ends without one.
    QByteArray lines(bytes, 'a');
    for (qsizetype i = 15; i < bytes; i += 16)
        lines[i] = '\n';
    return lines;
}

// The largest file size, 64 MiB, passed to both readers.
constexpr qint64 kLimit = qint64(64) * 1024 * 1024;

const QString kTraditional =
    u"這是一篇關於自由軟體的文章。我們的網站使用開放原始碼的程式，讀者可以自由地複製、"
    u"修改和散佈這些軟體。許多開發者在台灣和香港的社群中貢獻程式碼，並且翻譯說明文件。\n"
    u"本站的管理員會定期更新內容，歡迎讀者提供意見和建議，謝謝大家的支持。\n"_s;
const QString kSimplified =
    u"这是一篇关于自由软件的文章。我们的网站使用开放源代码的程序，读者可以自由地复制、"
    u"修改和分发这些软件。许多开发者在社区中贡献代码，并且翻译说明文档。\n"
    u"本站的管理员会定期更新内容，欢迎读者提供意见和建议，谢谢大家的支持。\n"_s;

// The same encoder-by-name approach as test::gbk, for Big5.
QByteArray big5(const QString& text) {
    QStringEncoder encoder("Big5");
    return encoder(text);
}

}  // namespace

class TestTextCodec : public QObject {
    Q_OBJECT

private slots:
    void decode_findsTheEncoding_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<TextEncoding>("encoding");
        QTest::addColumn<QString>("text");
        // The sample has a character outside the basic plane, an arrow and a CR LF, so GBK cannot
        // hold all of it.
        const QString sample = u"面对→面临\r\n𠮷野家"_s;
        QTest::newRow("UTF-8") << sample.toUtf8() << TextEncoding::Utf8 << sample;
        QTest::newRow("UTF-8 with a byte order mark")
            << QByteArray("\xEF\xBB\xBF") + sample.toUtf8() << TextEncoding::Utf8WithBom << sample;
        // UTF-16LE built by hand: the mark, then the units as they lie in memory.
        QByteArray le("\xFF\xFE");
        le.append(reinterpret_cast<const char*>(sample.utf16()), sample.size() * 2);
        QTest::newRow("UTF-16LE with a byte order mark") << le << TextEncoding::Utf16Le << sample;
        QStringEncoder be(QStringConverter::Utf16BE, QStringConverter::Flag::WriteBom);
        QTest::newRow("UTF-16BE with a byte order mark")
            << QByteArray(be(sample)) << TextEncoding::Utf16Be << sample;
        // GBK bytes are reported as GB18030, the encoding that holds them.
        QTest::newRow("GBK") << gbk(u"面对→面临"_s) << TextEncoding::Gb18030 << u"面对→面临"_s;
        QTest::newRow("GB18030 beyond GBK") << gbk(sample) << TextEncoding::Gb18030 << sample;
        // ASCII bytes are valid in several encodings and are reported as UTF-8.
        QTest::newRow("plain ASCII is UTF-8")
            << QByteArray("a=b\n") << TextEncoding::Utf8 << u"a=b\n"_s;
        // Paragraphs as Taiwan's and the mainland's sites write them: valid
        // in both GB18030 and Big5, told apart by ICU's detector.
        QTest::newRow("Big5, traditional script")
            << big5(kTraditional) << TextEncoding::Big5 << kTraditional;
        QTest::newRow("GB18030, simplified script")
            << gbk(kSimplified) << TextEncoding::Gb18030 << kSimplified;
        QTest::newRow("Big5, a few words")
            << big5(u"這是軟體"_s) << TextEncoding::Big5 << u"這是軟體"_s;
        // No bytes decode to empty text reported as UTF-8, and encode back to no bytes.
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
        // The length is given because the literal would otherwise end at the NUL.
        QTest::newRow("a NUL byte") << QByteArray("abc\0def", 7);
        QTest::newRow("valid nowhere") << QByteArray("\x81\x20\xFF\xFF");
        // The first three bytes make a whole character and the last two begin one that never ends.
        QTest::newRow("a character cut off at the end") << QByteArray("\xE4\xBB\x8A\xE4\xB8");
        // After the FF FE mark, "a" is followed by a U+0000 unit.
        QTest::newRow("UTF-16 holding a NUL character") << QByteArray(
            "\xFF\xFE"
            "a\0\0\0",
            6);
        // A UTF-8 mark with bytes after it that are not UTF-8 is refused, not read in another
        // encoding.
        QTest::newRow("a UTF-8 mark on GBK bytes") << QByteArray("\xEF\xBB\xBF") + gbk(u"面对"_s);
        // Valid both ways, too short for the detector, and half like each.
        QTest::newRow("too little to tell GB18030 from Big5")
            << QByteArray("\xB0\xA1\xB0\xA1\xB0\xA1\xB0\xA1\xB0\xA1\xB0\xA1\xB3o");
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
        QTest::newRow("a lone byte") << QByteArray("\x41") << qsizetype(1) << qsizetype(0);
        QTest::newRow("an odd byte at the end")
            << le(u"面对\n面临"_s) + QByteArray("\x41") << qsizetype(2) << qsizetype(5);
    }
    void malformedUtf16_isRefusedWithItsLine_orPointedOut() {
        QFETCH(QByteArray, bytes);
        QFETCH(qsizetype, line);
        QFETCH(qsizetype, position);
        // The refusal's reason must begin with this label built from the expected line number.
        const QString lineText = QStringLiteral("第 %1 行").arg(line);
        // Each case is run twice: once with an FF FE mark for the decoder to find, and once
        // without, with UTF-16LE given. The positions are the same both times because the mark is
        // not part of the text.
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
            // With Malformed::Keep the text is returned, and the first malformed position must be
            // the expected one.
            QCOMPARE(kept.malformed.front(), position);
        }
    }

    // A file decoded piece by piece as it is read comes to what its bytes
    // read whole come to, whatever the block size: every character of these
    // files lies across a block's edge for some of the sizes.
    void decodeTextFile_decodesAsTheWholeBytesDo_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<std::optional<TextEncoding>>("told");
        // Whether the whole read succeeds with Malformed::Keep; with Malformed::Refuse, rows
        // holding malformed UTF-16 are refused as well.
        QTest::addColumn<bool>("accepted");  // when malformed UTF-16 is kept
        const std::optional<TextEncoding> none;
        const QString lines = u"面对→面临\n𠮷野家→吉野家\nabc→def\n"_s;
        // U+FEFF after breaks and at the very end must stay as characters, not be taken for a mark
        // when a block starts there.
        const QString mixed = u"面对→面临\r\n𠮷\r野家\n\uFEFF吉\r\n\uFEFF"_s;
        const QByteArray mark("\xEF\xBB\xBF");
        // A lone high half of a surrogate pair in the middle of the lines.
        const QString lone = u"面对\r\n面临\n坏"_s + QChar(0xD842) + u"→好\n起点"_s;

        QTest::newRow("UTF-8, LF") << lines.toUtf8() << none << true;
        QTest::newRow("UTF-8, CR LF, CR and mark characters after breaks")
            << mixed.toUtf8() << none << true;
        QTest::newRow("UTF-8, CR only") << u"甲→乙\r丙→丁\r戊"_s.toUtf8() << none << true;
        // The first mark gives the encoding and the second stays in the text as U+FEFF.
        QTest::newRow("UTF-8 with a mark, then a mark character")
            << mark + mark + mixed.toUtf8() << none << true;
        QTest::newRow("UTF-8 with a mark, told")
            << mark + mixed.toUtf8() << std::optional(TextEncoding::Utf8) << true;
        QTest::newRow("UTF-16LE with a mark") << test::utf16WithBom(mixed) << none << true;
        QTest::newRow("UTF-16BE with a mark") << utf16Be(mixed) << none << true;
        QTest::newRow("UTF-16 with a mark, then a mark character")
            << "\xFF\xFE" + test::utf16WithBom(mixed) << none << true;
        QTest::newRow("UTF-16LE told, no mark")
            << rawUtf16Le(mixed) << std::optional(TextEncoding::Utf16Le) << true;
        // Whatever a told encoding makes of a mark that disagrees with it, both ways of reading
        // must agree.
        QTest::newRow("UTF-16BE told, a UTF-16LE mark")
            << test::utf16WithBom(mixed) << std::optional(TextEncoding::Utf16Be) << true;
        // These units hold the bytes of CR and LF inside them, so breaks must be sought unit by
        // unit, not byte by byte.
        QTest::newRow("UTF-16, line break bytes inside other units")
            << test::utf16WithBom(u"\u0A00\u0D0A\n\u0A0D\u0A0A\r\u0D00"_s) << none << true;
        QTest::newRow("UTF-16 with a lone half of a surrogate pair")
            << "\xFF\xFE" + rawUtf16Le(lone) << none << true;
        QTest::newRow("UTF-16 with an odd byte at the end")
            << utf16Be(lines) + "\x41" << none << true;
        QTest::newRow("UTF-16 holding a NUL character")
            << test::utf16WithBom(u"a\nb"_s + QChar(0) + u"\n"_s) << none << false;
        QTest::newRow("GBK") << gbk(u"面对→面临\n野家→吉野\r\n甲"_s) << none << true;
        QTest::newRow("GB18030 beyond GBK, mark characters after breaks")
            << gbk(mixed) << none << true;
        QTest::newRow("GBK told") << gbk(u"面对→面临\n野家\r\n"_s)
                                  << std::optional(TextEncoding::Gbk) << true;
        // Told UTF-8, GBK bytes are refused rather than read as GBK.
        QTest::newRow("GBK told as UTF-8")
            << gbk(lines) << std::optional(TextEncoding::Utf8) << false;
        QTest::newRow("a UTF-8 mark on GBK") << mark + gbk(lines) << none << false;
        QTest::newRow("a NUL byte") << QByteArray("ab\ncd\0ef\n", 9) << none << false;
        QTest::newRow("a NUL byte after bytes valid in no encoding")
            << QByteArray("\xFF\xFF\nab\ncd\0ef\n", 12) << none << false;
        QTest::newRow("a NUL character in UTF-8 with a mark")
            << mark + QByteArray("ab\n\0\n", 5) << none << false;
        QTest::newRow("a UTF-8 character cut off at the end")
            << lines.toUtf8() + "\xE4\xBB" << none << false;
        QTest::newRow("a UTF-8 lead byte alone at the end")
            << lines.toUtf8() + "\xE4" << none << false;
        QTest::newRow("a GB18030 character cut off at the end")
            << gbk(lines) + "\x81" << none << false;
        QTest::newRow("a lead byte before a line break")
            << QByteArray("ab\n\x81\ncd\n") << none << false;
        QTest::newRow("valid in no encoding") << QByteArray("\x81\x20\xFF\xFF") << none << false;
        QTest::newRow("empty") << QByteArray() << none << true;
        QTest::newRow("a UTF-8 mark alone") << mark << none << true;
        // FE FF alone is a UTF-16 big-endian mark with no text after it, and is accepted.
        QTest::newRow("a UTF-16 mark alone") << QByteArray("\xFE\xFF") << none << true;
        // A single byte cannot be a UTF-16 unit and is valid in no encoding.
        QTest::newRow("an odd byte alone") << QByteArray("\xFF") << none << false;
        QTest::newRow("a line break alone") << QByteArray("\n") << none << true;

        // Large enough for the blocks the program reads.
        const QByteArray first = asciiLines(kTextBlockBytes - 1);
        QTest::newRow("a UTF-8 character across the first block's edge")
            << first + lines.toUtf8() << none << true;
        // The first block is plain ASCII, so the encoding must not be settled on from it alone.
        QTest::newRow("not UTF-8 only after the first block") << first + gbk(lines) << none << true;
        // A line with no break that runs past a whole block.
        QTest::newRow("a line longer than a block")
            << QByteArray(kTextBlockBytes + 5, 'a') + lines.toUtf8() << none << true;
        // Latin-1 turns the ASCII lines into units, so in UTF-16 every character takes two bytes
        // and the lone half comes later still.
        QTest::newRow("UTF-16 after the first block")
            << test::utf16WithBom(QString::fromLatin1(first) + lone) << none << true;
    }
    void decodeTextFile_decodesAsTheWholeBytesDo() {
        QFETCH(QByteArray, bytes);
        QFETCH(std::optional<TextEncoding>, told);
        QFETCH(bool, accepted);
        // Every row writes over the same file in the test's own folder.
        const QString path = dir_.filePath(u"list.txt"_s);
        test::writeFile(path, bytes);
        for (const Malformed malformed : {Malformed::Refuse, Malformed::Keep}) {
            // Reading whole and then decoding is the reference that every block size must match.
            const Outcome whole =
                outcomeOf([&] { return decodeText(readWholeFile(path, kLimit), told, malformed); });
            if (malformed == Malformed::Keep)
                QVERIFY2(whole.refusal.isEmpty() == accepted, qPrintable(whole.refusal));
            // The sizes run from one byte, which splits every character, up to the program's own
            // block size.
            for (const qsizetype block : {1, 2, 3, 4, 5, 7, 16, 1 << 16, int(kTextBlockBytes)}) {
                // For example, in 1-byte blocks any file over 100000 bytes is skipped.
                if (bytes.size() / block > 100000)
                    continue;  // a large file in tiny blocks takes long, and tells no more
                const Outcome pieces =
                    outcomeOf([&] { return decodeTextFile(path, kLimit, told, malformed, block); });
                const QString difference = differenceOf(pieces, whole);
                QVERIFY2(difference.isEmpty(),
                         qPrintable(u"blocks of %1 bytes: "_s.arg(block) + difference));
            }
        }
    }

    void decodeTextFile_refusesAFileOverTheLimit_asReadingItWholeDoes() {
        const QString path = dir_.filePath(u"large.txt"_s);
        // 100 bytes with a limit of 99: one byte over.
        test::writeFile(path, QByteArray(100, 'a'));
        const Outcome whole = outcomeOf([&] { return decodeText(readWholeFile(path, 99)); });
        // The refusal must mention the limit, using this string.
        QVERIFY(whole.refusal.contains(u"上限"_s));
        // Reading in blocks must refuse with exactly the same reason as reading whole.
        QCOMPARE(outcomeOf([&] { return decodeTextFile(path, 99); }).refusal, whole.refusal);
    }

    // A pipe is read once, whole: GBK is found only by reading it again.
    void decodeTextFile_readsAPipeWhole() {
        int ends[2];
        QVERIFY(::pipe(ends) == 0);
        const QByteArray bytes = gbk(u"面对→面临\n"_s);
        // The few bytes fit in the pipe's buffer, so the write completes before anything reads.
        // Closing the write end lets the reader see the end of the data.
        QCOMPARE(::write(ends[1], bytes.constData(), std::size_t(bytes.size())), bytes.size());
        ::close(ends[1]);
        const Outcome read =
            outcomeOf([&] { return decodeTextFile(u"/dev/fd/%1"_s.arg(ends[0]), kLimit); });
        ::close(ends[0]);
        QVERIFY2(read.refusal.isEmpty(), qPrintable(read.refusal));
        QCOMPARE(read.decoded.encoding, TextEncoding::Gb18030);
        QCOMPARE(read.decoded.text, u"面对→面临\n"_s);
    }

    void lineBreaks_theMostCommonKindWins_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<LineBreaks>("breaks");
        // Text with no break is given LF.
        QTest::newRow("none") << u"a"_s << LineBreaks::Lf;
        QTest::newRow("LF") << u"a\nb\n"_s << LineBreaks::Lf;
        // Two CR LF pairs outnumber one LF.
        QTest::newRow("CR LF") << u"a\r\nb\r\nc\n"_s << LineBreaks::CrLf;
        QTest::newRow("CR") << u"a\rb\r"_s << LineBreaks::Cr;
        // Long lines, searched several units at a stroke.
        const QString line(37, u'面');
        QTest::newRow("long CR LF")
            << line + u"\r\n"_s + line + u"\r\n"_s + line + u"\n"_s << LineBreaks::CrLf;
        // Two lone CRs outnumber one CR LF pair, and the CR of that pair is not counted as a lone
        // CR.
        QTest::newRow("long CR") << line + u"\r"_s + line + u"\r\n"_s + line + u"\r"_s
                                 << LineBreaks::Cr;
    }

    // A NUL anywhere in a long text, after whole runs of Chinese.
    void decode_refusesANulAtAnyPlace() {
        // Each character is three bytes, 120 in all, so stepping by 3 places the NUL only between
        // whole characters, at 41 places from 0 to 120.
        const QByteArray text = QString(40, u'面').toUtf8();
        for (qsizetype at = 0; at <= text.size(); at += 3)
            QVERIFY_THROWS_EXCEPTION(
                NotTextError, decodeText(QByteArray(text).insert(at, '\0'), TextEncoding::Utf8));
    }
    void lineBreaks_theMostCommonKindWins() {
        QFETCH(QString, text);
        QFETCH(LineBreaks, breaks);
        // Built from UTF-8 bytes, so only the breaks decide the result.
        QCOMPARE(decodeText(text.toUtf8()).lineBreaks, breaks);
    }

    void withLineBreaks_writesEveryBreakTheSameWay() {
        QCOMPARE(withLineBreaks(u"a\r\nb\nc\rd", LineBreaks::Lf), u"a\nb\nc\nd"_s);
        QCOMPARE(withLineBreaks(u"a\r\nb\nc\rd", LineBreaks::CrLf), u"a\r\nb\r\nc\r\nd"_s);
        QCOMPARE(withLineBreaks(u"a\r\nb\n", LineBreaks::Cr), u"a\rb\r"_s);
    }

    void gbk_lacksWhatOnlyGb18030Holds() {
        // A traditional character that GBK holds, so nothing is missing.
        QCOMPARE(unencodable(u"面对長", TextEncoding::Gbk), QString());
        // Characters outside the basic plane are missing from GBK; each one is listed once, in the
        // order it first appears, although the first appears twice.
        QCOMPARE(unencodable(u"𠮷野家😀𠮷", TextEncoding::Gbk), u"𠮷😀"_s);
        QCOMPARE(unencodable(u"𠮷", TextEncoding::Gb18030), QString());
        const QString lone = u"a"_s + QChar(0xD842) + u"b"_s;  // half a surrogate pair
        // A lone half of a surrogate pair cannot be written in UTF-8 or in GBK.
        QCOMPARE(unencodable(lone, TextEncoding::Utf8), QString(QChar(0xD842)));
        QCOMPARE(unencodable(lone, TextEncoding::Gbk), QString(QChar(0xD842)));
        QCOMPARE(encodeText(u"面对", TextEncoding::Gbk), gbk(u"面对"_s));
    }

    // The fast UTF-8 decoder takes exactly what Qt's decoder takes without
    // complaint, to the same text: each odd sequence at every place of a
    // text long enough for runs taken several characters at a stroke, and
    // Chinese text with bytes changed at random.
    void decodedUtf8_takesWhatQtsDecoderTakes() {
        // QByteArray(1, '\0') is used because a literal holding only a NUL would give an empty
        // array. Qt accepts a NUL without complaint, so the fast decoder must too.
        const QList<QByteArray> odd = {"\xC0\x80",
                                       "\xC1\xBF",
                                       "\xC2\x80",
                                       "\xDF\xBF",
                                       "\xE0\x80\x80",
                                       "\xE0\xA0\x80",
                                       "\xED\x9F\xBF",
                                       "\xED\xA0\x80",
                                       "\xED\xBF\xBF",
                                       "\xEF\xBB\xBF",
                                       "\xEF\xBF\xBF",
                                       "\xF0\x8F\xBF\xBF",
                                       "\xF0\x90\x80\x80",
                                       "\xF4\x8F\xBF\xBF",
                                       "\xF4\x90\x80\x80",
                                       "\xF5\x80\x80\x80",
                                       "\x80",
                                       "\xBF\xBF",
                                       "\xE4\xB8",
                                       "\xF0\x9F\x98",
                                       QByteArray(1, '\0'),
                                       "\xFF",
                                       "\xFE"};
        // Short runs, and runs long enough to be taken four characters at once.
        for (const QString& chinese :
             {u"面对a终点，bc系统软件"_s, u"面对终点，系统软件。"_s.repeated(3)}) {
            const QByteArray text = chinese.toUtf8();
            for (const QByteArray& sequence : odd) {
                // at runs up to the full length, and a sequence can land inside a multi-byte
                // character.
                for (qsizetype at = 0; at <= text.size(); ++at)
                    checkAgainstQt(QByteArray(text).insert(at, sequence));
            }
        }
        // A fixed seed makes the random cases the same on every run.
        QRandomGenerator random(7);
        const QByteArray article = QString(u"面对终点，系统 abc\r\n"_s).repeated(20).toUtf8();
        for (int i = 0; i < 5000; ++i) {
            QByteArray bytes = article;
            // Between one and three bytes are changed, since the upper bound is excluded.
            for (int changes = random.bounded(1, 4); changes > 0; --changes)
                bytes[random.bounded(bytes.size())] = char(random.bounded(256));
            // A prefix of random length from 0 to the whole, so the text can also end partway
            // through a character.
            checkAgainstQt(bytes.left(random.bounded(bytes.size() + 1)));
        }
    }

    // Text from units of every length in UTF-8, pairs and halves of pairs:
    // the same bytes as Qt's encoder writes, with or without a mark.
    void encodeUtf8_writesWhatQtsEncoderWrites() {
        // ASCII, a break, units taking two and three bytes in UTF-8 at their lowest and highest
        // values, a Chinese unit, and the two halves of a pair. Random mixes give both whole pairs
        // and lone halves.
        const std::array<char16_t, 10> units = {u'a',  u'\r',  u'\n',  0xE9,   0x7FF,
                                                0x800, 0x9762, 0xFFFF, 0xD83D, 0xDE00};
        QRandomGenerator random(3);
        for (int i = 0; i < 20000; ++i) {
            QString text;
            // Between 0 and 11 units in each text.
            for (int n = random.bounded(12); n > 0; --n)
                text += QChar(units[random.bounded(int(units.size()))]);
            // A new stateless encoder for each text, so nothing carries over from the one before.
            QStringEncoder qt(QStringEncoder::Utf8, QStringConverter::Flag::Stateless);
            const QByteArray expected = qt.encode(text);
            QCOMPARE(encodeText(text, TextEncoding::Utf8), expected);
            // The mark variant must be the same bytes with EF BB BF in front.
            QCOMPARE(encodeText(text, TextEncoding::Utf8WithBom), "\xEF\xBB\xBF" + expected);
        }
        // Runs of Chinese, taken eight units at once, broken by each kind of
        // unit at every place.
        const QString chinese = u"面对终点，系统软件。"_s.repeated(3);
        // Every kind of unit is put at each of the 31 places from 0 to 30, including the lone
        // halves.
        for (const char16_t unit : units) {
            for (qsizetype at = 0; at <= chinese.size(); ++at) {
                const QString text = QString(chinese).insert(at, QChar(unit));
                QStringEncoder qt(QStringEncoder::Utf8, QStringConverter::Flag::Stateless);
                QCOMPARE(encodeText(text, TextEncoding::Utf8), qt.encode(text));
            }
        }
    }

    void names_ofEncodings() {
        QCOMPARE(encodingNamed(u"UTF-8"), TextEncoding::Utf8);
        // Names are matched regardless of case: lower-case "gbk" is found.
        QCOMPARE(encodingNamed(u"gbk"), TextEncoding::Gbk);
        // GB2312 is read as GB18030, which holds it; cp950 is read as Big5.
        QCOMPARE(encodingNamed(u"GB2312"), TextEncoding::Gb18030);
        QCOMPARE(encodingNamed(u"big5"), TextEncoding::Big5);
        QCOMPARE(encodingNamed(u"cp950"), TextEncoding::Big5);
        // A name the program does not handle gives no encoding, not an error.
        QCOMPARE(encodingNamed(u"shift_jis"), std::nullopt);
    }

private:
    // A temporary folder for the whole test object, removed when it is destroyed.
    QTemporaryDir dir_;
};

QTEST_GUILESS_MAIN(TestTextCodec)
#include "TestTextCodec.moc"
