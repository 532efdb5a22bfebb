#include "util/TextCodec.h"

#include "util/Files.h"
#include "util/Text.h"
#include "util/Utf8.h"

#include <unicode/ucsdet.h>
#include <QStringDecoder>
#include <QStringEncoder>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <utility>

namespace zv {

namespace {

constexpr auto kStateless = QStringConverter::Flag::Stateless;

// The converter's name; Qt's own UTF codecs answer to theirs, ICU to the rest.
const char* converterName(TextEncoding encoding) {
    switch (encoding) {
        case TextEncoding::Utf8:
        case TextEncoding::Utf8WithBom:
            return "UTF-8";
        case TextEncoding::Utf16Le:
            return "UTF-16LE";
        case TextEncoding::Utf16Be:
            return "UTF-16BE";
        case TextEncoding::Gb18030:
            return "GB18030";
        case TextEncoding::Gbk:
            return "GBK";
        case TextEncoding::Big5:
            // ICU's "Big5" is Windows' code page 950, which takes any byte
            // (0x80, 0xFF, the user-defined areas) as some character: the
            // strict table tells text from what is not.
            return "ibm-950";
    }
    return "UTF-8";
}

QStringDecoder decoderFor(TextEncoding encoding, QStringConverter::Flags flags = kStateless) {
    return QStringDecoder(converterName(encoding), flags);
}

QStringEncoder encoderFor(TextEncoding encoding) {
    return QStringEncoder(converterName(encoding), kStateless);
}

struct Candidate {
    TextEncoding encoding;
    qsizetype skip;  // the byte order mark
};

// The encoding the bytes announce with a byte order mark, if any.
std::optional<Candidate> markedEncoding(QByteArrayView bytes) {
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return Candidate{TextEncoding::Utf8WithBom, 3};
    if (bytes.startsWith("\xFF\xFE"))
        return Candidate{TextEncoding::Utf16Le, 2};
    if (bytes.startsWith("\xFE\xFF"))
        return Candidate{TextEncoding::Utf16Be, 2};
    return std::nullopt;
}

}  // namespace

LineBreaks lineBreaksOf(QStringView text) {
    std::array<qsizetype, 3> counts{};  // LF, CR LF, CR
    forEachLineBreak(text, [&](qsizetype at, qsizetype size) {
        ++counts[size == 2 ? 1 : text[at] == u'\n' ? 0 : 2];
    });
    if (counts[1] >= counts[0] && counts[1] >= counts[2] && counts[1] > 0)
        return LineBreaks::CrLf;
    return counts[2] > counts[0] ? LineBreaks::Cr : LineBreaks::Lf;
}

qsizetype lineNumberAt(QStringView text, qsizetype position) {
    qsizetype line = 1;
    for (qsizetype i = 0; i < position && i < text.size(); ++i) {
        if (text[i] == u'\r' && i + 1 < position && text[i + 1] == u'\n')
            ++i;
        if (text[i] == u'\r' || text[i] == u'\n')
            ++line;
    }
    return line;
}

namespace {

bool isUtf16(TextEncoding encoding) {
    return encoding == TextEncoding::Utf16Le || encoding == TextEncoding::Utf16Be;
}

// A text's bytes as the decoding rules read them: the first few, for a byte
// order mark, then all of them from a given byte on, in pieces that end just
// after a line break. No character of any encoding read spans a line break
// (CR and LF are never part of a longer UTF-8 or GB18030 character, and are
// whole UTF-16 code units), so each piece decodes by itself. Every reading
// starts again from the first byte: the second candidate encoding reads all.
class TextBytes {
public:
    // Takes a piece; false when it wants no more.
    using Take = std::function<bool(QByteArrayView piece)>;

    virtual ~TextBytes() = default;
    virtual qint64 size() const = 0;
    // As many bytes as the longest byte order mark has, or all when fewer.
    virtual QByteArrayView head() const = 0;
    // The first `count` bytes, or all when fewer: what the charset detector
    // judges by.
    virtual QByteArray sample(qsizetype count) = 0;
    virtual void read(qint64 skip, TextEncoding encoding, const Take& take) = 0;
};

constexpr qsizetype kLongestMark = 3;

// Bytes held whole: a single piece.
class WholeBytes final : public TextBytes {
public:
    explicit WholeBytes(const QByteArray& bytes) : bytes_(bytes) {}
    qint64 size() const override { return bytes_.size(); }
    QByteArrayView head() const override { return bytes_; }
    QByteArray sample(qsizetype count) override {
        return bytes_.first(std::min(count, bytes_.size()));
    }
    void read(qint64 skip, TextEncoding, const Take& take) override {
        if (skip < bytes_.size())
            take(QByteArrayView(bytes_).sliced(skip));
    }

private:
    const QByteArray& bytes_;
};

// Where a piece of `bytes` can end: just after the last line break found
// from `from` on, or 0 when there is none. UTF-16 code units begin at even
// offsets from where the buffer begins. Qt's UTF-16 decoder drops the input
// of a call that is one byte, where it makes U+FFFD of an odd byte after
// others: a cut leaves a whole unit after it, so that the last piece of a
// file is never its odd byte alone.
qsizetype pieceEnd(QByteArrayView bytes, qsizetype from, TextEncoding encoding) {
    const auto isBreak = [](char c) { return c == '\n' || c == '\r'; };
    if (!isUtf16(encoding)) {
        for (qsizetype end = bytes.size(); end > from; --end)
            if (isBreak(bytes[end - 1]))
                return end;
        return 0;
    }
    const qsizetype low = encoding == TextEncoding::Utf16Le ? 0 : 1;  // the byte holding the value
    for (qsizetype end = (bytes.size() - 2) & ~qsizetype(1); end - 2 >= from; end -= 2)
        if (isBreak(bytes[end - 2 + low]) && bytes[end - 1 - low] == 0)
            return end;
    return 0;
}

// A regular file read a block at a time. What follows a block's last line
// break is carried into the next block; a line longer than a block makes the
// buffer grow until the line ends.
class FileBytes final : public TextBytes {
public:
    FileBytes(InputFile& file, qsizetype blockBytes)
        : file_(file), blockBytes_(std::max<qsizetype>(blockBytes, 1)) {
        head_.resize(kLongestMark);
        head_.resize(file_.read(head_.data(), kLongestMark));
    }
    qint64 size() const override { return file_.size(); }
    QByteArrayView head() const override { return head_; }
    QByteArray sample(qsizetype count) override {
        QByteArray bytes(count, Qt::Uninitialized);
        file_.seek(0);
        bytes.resize(file_.read(bytes.data(), count));
        return bytes;
    }
    void read(qint64 skip, TextEncoding encoding, const Take& take) override;

private:
    InputFile& file_;
    qsizetype blockBytes_;
    QByteArray head_;
};

void FileBytes::read(qint64 skip, TextEncoding encoding, const Take& take) {
    file_.seek(skip);
    QByteArray buffer;
    qsizetype filled = 0;    // the carried bytes, then the block read after them
    qsizetype searched = 0;  // bytes from the start known to hold no line break
    for (;;) {
        if (buffer.size() < filled + blockBytes_)
            buffer.resize(std::max(filled + blockBytes_, 2 * buffer.size()));
        const qsizetype got = file_.read(buffer.data() + filled, blockBytes_);
        filled += got;
        const QByteArrayView bytes = QByteArrayView(buffer).first(filled);
        const qsizetype cut = got == 0 ? filled : pieceEnd(bytes, searched, encoding);
        if (cut > 0 && !take(bytes.first(cut)))
            return;
        if (got == 0)
            return;
        std::memmove(buffer.data(), buffer.data() + cut, std::size_t(filled - cut));
        filled -= cut;
        // What is carried holds no line break, but for a UTF-16 one in its
        // last unit, which a cut may not follow.
        searched = std::max<qsizetype>(0, (filled & ~qsizetype(1)) - 2);
    }
}

// Decodes pieces one after another into one text. The text is made once,
// as large as the whole could decode to: memory never touched costs
// nothing, and the text never moves while it grows.
class PieceDecoder {
public:
    PieceDecoder(TextEncoding encoding, qint64 bytes)
        : utf8_(encoding == TextEncoding::Utf8 || encoding == TextEncoding::Utf8WithBom),
          first_(decoderFor(encoding)),
          // The UTF-8 decoder skips a byte order mark at the start of every
          // call, the UTF-16 ones at the start of their first. At the start
          // of a later piece it is a character of the text (U+FEFF), as it
          // is when the bytes are decoded at once.
          rest_(decoderFor(encoding, kStateless | QStringConverter::Flag::ConvertInitialBom)),
          text_(first_.requiredSpace(bytes), Qt::Uninitialized) {}

    void take(QByteArrayView piece) {
        if (utf8_ && takeValidUtf8(piece))
            return;
        QStringDecoder& decoder = started_ ? rest_ : first_;
        started_ = true;
        // Only a file grown since its size was taken needs more room.
        const qsizetype room = decoder.requiredSpace(piece.size());
        if (text_.size() - used_ < room)
            text_.resize(used_ + room);
        used_ = decoder.appendToBuffer(text_.data() + used_, piece) - text_.constData();
    }
    bool failed() const { return first_.hasError() || rest_.hasError(); }
    QString text() && {
        text_.truncate(used_);
        text_.squeeze();  // decoders make room for one code unit per byte, or more
        return std::move(text_);
    }

private:
    // UTF-8 that is valid, as nearly all is, by the fast decoder; any other
    // piece by Qt's, which says what is wrong. Qt's first decoder drops a
    // byte order mark opening the text: such a piece is left to it.
    bool takeValidUtf8(QByteArrayView piece) {
        if (!started_ && piece.startsWith("\xEF\xBB\xBF"))
            return false;
        if (text_.size() - used_ < piece.size())
            text_.resize(used_ + piece.size());
        char16_t* const begin = reinterpret_cast<char16_t*>(text_.data());
        char16_t* const end = decodedUtf8(piece, begin + used_);
        if (!end)
            return false;
        used_ = end - begin;
        started_ = true;
        return true;
    }

    bool utf8_;
    QStringDecoder first_;
    QStringDecoder rest_;
    QString text_;
    qsizetype used_ = 0;
    bool started_ = false;
};

// NUL bytes are refused before any encoding is tried, in a file read
// without a byte order mark.
enum class NulBytes { Refused, Kept };

std::optional<QString> tryDecode(TextBytes& bytes, qint64 skip, TextEncoding encoding,
                                 NulBytes nul) {
    PieceDecoder decoder(encoding, bytes.size() - skip);
    bytes.read(skip, encoding, [&](QByteArrayView piece) {
        if (nul == NulBytes::Refused && piece.contains('\0'))
            throw NotTextError(QStringLiteral("含有空字节（NUL），不是文本文件"));
        if (!decoder.failed())
            decoder.take(piece);
        // Past the first invalid byte, the rest is only searched for NUL.
        return !decoder.failed() || nul == NulBytes::Refused;
    });
    if (decoder.failed())
        return std::nullopt;
    return std::move(decoder).text();
}

// Where decoded UTF-16 was not whole: each half of a surrogate pair standing
// alone, and the U+FFFD the decoder put for an odd byte at the end.
std::vector<qsizetype> malformedUnits(QStringView text, bool oddByte) {
    std::vector<qsizetype> at;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (text[i].isSurrogate())
            at.push_back(i);
    }
    if (oddByte && !text.isEmpty() && (at.empty() || at.back() != text.size() - 1))
        at.push_back(text.size() - 1);
    return at;
}

DecodedText checked(QString text, TextEncoding encoding, qint64 byteCount, Malformed malformed) {
    if (containsNul(text))
        throw NotTextError(QStringLiteral("含有空字符（NUL），不是文本文件"));
    std::vector<qsizetype> broken;
    // Qt's decoder drops a lone byte given alone, where after a whole unit
    // it reads it as U+FFFD: read the same either way.
    if (isUtf16(encoding) && byteCount % 2 != 0 && text.isEmpty())
        text = QString(QChar::ReplacementCharacter);
    if (isUtf16(encoding))
        broken = malformedUnits(text, byteCount % 2 != 0);
    if (!broken.empty() && malformed == Malformed::Refuse)
        throw NotTextError(QStringLiteral("第 %1 行不是完整的 %2 文本（有落单的代理项，"
                                          "或末尾多出一个字节）")
                               .arg(lineNumberAt(text, broken.front()))
                               .arg(encodingName(encoding)));
    const LineBreaks breaks = lineBreaksOf(text);
    return {std::move(text), encoding, breaks, std::move(broken)};
}

// How much of a file the charset detector reads: enough Chinese for its
// statistics, little beside a long file.
constexpr qsizetype kDetectorSampleBytes = 64 * 1024;
// Below this difference of ICU's confidences (0 to 100) the detector is no
// judge between GB18030 and Big5.
constexpr int kSureMargin = 10;
// From this share of second bytes below 0xA1 on, a text is Big5.
constexpr double kBig5LowTrailShare = 0.2;

struct ChineseGuess {
    TextEncoding likelier = TextEncoding::Gb18030;
    bool sure = false;
};

// ICU's confidence (0 to 100) in GB18030 and in Big5 for the sample; 0 for
// one it does not name.
std::pair<int, int> detectorConfidences(const QByteArray& sample) {
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<UCharsetDetector, decltype(&ucsdet_close)> detector(ucsdet_open(&status),
                                                                              &ucsdet_close);
    ucsdet_setText(detector.get(), sample.constData(), std::int32_t(sample.size()), &status);
    std::int32_t found = 0;
    const UCharsetMatch** matches = ucsdet_detectAll(detector.get(), &found, &status);
    int gb = 0, big5 = 0;
    for (std::int32_t i = 0; U_SUCCESS(status) && i < found; ++i) {
        UErrorCode each = U_ZERO_ERROR;
        const QByteArrayView name(ucsdet_getName(matches[i], &each));
        const int confidence = ucsdet_getConfidence(matches[i], &each);
        if (U_FAILURE(each))
            continue;
        if (name == "GB18030")
            gb = std::max(gb, confidence);
        else if (name == "Big5")
            big5 = std::max(big5, confidence);
    }
    return {gb, big5};
}

// The share of two-byte characters whose second byte is below 0xA1. Big5
// puts about half its characters there; GB2312, the common part of GBK and
// GB18030, none, and the rest of GBK few. A text too short for ICU's
// statistics still shows it.
double lowTrailShare(QByteArrayView sample) {
    qsizetype pairs = 0, low = 0;
    for (qsizetype i = 0; i + 1 < sample.size(); ++i) {
        const auto lead = static_cast<unsigned char>(sample[i]);
        if (lead < 0x81)
            continue;
        ++pairs;
        low += static_cast<unsigned char>(sample[i + 1]) < 0xA1 ? 1 : 0;
        ++i;
    }
    return pairs ? double(low) / double(pairs) : 0;
}

// Which of GB18030 and Big5 the sample is written in: as ICU's charset
// detector says when it tells them apart clearly; where it does not (a
// short text), as the bytes' make-up says when that is clear.
ChineseGuess guessChinese(const QByteArray& sample) {
    const auto [gb, big5] = detectorConfidences(sample);
    if (std::abs(gb - big5) >= kSureMargin)
        return {gb > big5 ? TextEncoding::Gb18030 : TextEncoding::Big5, true};
    const double low = lowTrailShare(sample);
    if (low == 0)
        return {TextEncoding::Gb18030, true};
    if (low >= kBig5LowTrailShare)
        return {TextEncoding::Big5, true};
    return {big5 > gb ? TextEncoding::Big5 : TextEncoding::Gb18030, false};
}

DecodedText decodedAs(TextBytes& bytes, TextEncoding encoding, Malformed malformed) {
    const auto marked = markedEncoding(bytes.head());
    const auto unmarked = [](TextEncoding e) {
        return e == TextEncoding::Utf8WithBom ? TextEncoding::Utf8 : e;
    };
    const qsizetype skip =
        marked && unmarked(marked->encoding) == unmarked(encoding) ? marked->skip : 0;
    auto text = tryDecode(bytes, skip, encoding, NulBytes::Kept);
    if (!text)
        throw NotTextError(QStringLiteral("不是有效的 %1 文本").arg(encodingName(encoding)));
    return checked(std::move(*text), encoding, bytes.size() - skip, malformed);
}

DecodedText decoded(TextBytes& bytes, std::optional<TextEncoding> encoding, Malformed malformed) {
    if (encoding)
        return decodedAs(bytes, *encoding, malformed);
    if (const auto marked = markedEncoding(bytes.head())) {
        auto text = tryDecode(bytes, marked->skip, marked->encoding, NulBytes::Kept);
        if (!text)
            throw NotTextError(QStringLiteral("以 %1 的标记开头，内容却不是有效的 %1 文本")
                                   .arg(encodingName(marked->encoding)));
        return checked(std::move(*text), marked->encoding, bytes.size() - marked->skip, malformed);
    }
    // The first candidate's reading looks at every byte for NUL.
    if (auto text = tryDecode(bytes, 0, TextEncoding::Utf8, NulBytes::Refused))
        return checked(std::move(*text), TextEncoding::Utf8, bytes.size(), malformed);
    const ChineseGuess guess = guessChinese(bytes.sample(kDetectorSampleBytes));
    auto text = tryDecode(bytes, 0, guess.likelier, NulBytes::Kept);
    const TextEncoding other =
        guess.likelier == TextEncoding::Gb18030 ? TextEncoding::Big5 : TextEncoding::Gb18030;
    if (text && guess.sure)
        return checked(std::move(*text), guess.likelier, bytes.size(), malformed);
    auto otherText = tryDecode(bytes, 0, other, NulBytes::Kept);
    if (text && otherText)
        throw NotTextError(QStringLiteral("无法确定是 GB18030（简体）还是 Big5（繁体）文本，"
                                          "更可能是 %1。请指定编码（命令行用 --encoding）")
                               .arg(encodingName(guess.likelier)));
    if (text)
        return checked(std::move(*text), guess.likelier, bytes.size(), malformed);
    if (otherText)
        return checked(std::move(*otherText), other, bytes.size(), malformed);
    throw NotTextError(QStringLiteral("既不是有效的 UTF-8，也不是有效的 GBK/GB18030 或 Big5 文本"));
}

}  // namespace

DecodedText decodeText(const QByteArray& bytes, std::optional<TextEncoding> encoding,
                       Malformed malformed) {
    WholeBytes whole(bytes);
    return decoded(whole, encoding, malformed);
}

DecodedText decodeTextFile(const QString& path, qint64 maxBytes,
                           std::optional<TextEncoding> encoding, Malformed malformed,
                           qsizetype blockBytes) {
    InputFile file(path, maxBytes);
    if (!file.isRegular())
        return decodeText(file.readAll(), encoding, malformed);
    FileBytes bytes(file, blockBytes);
    return decoded(bytes, encoding, malformed);
}

std::optional<TextEncoding> encodingNamed(QStringView name) {
    const QString lower = name.toString().toLower();
    if (lower == u"utf-8" || lower == u"utf8")
        return TextEncoding::Utf8;
    if (lower == u"utf-8-bom" || lower == u"utf8-bom")
        return TextEncoding::Utf8WithBom;
    if (lower == u"gbk" || lower == u"cp936")
        return TextEncoding::Gbk;
    if (lower == u"gb18030" || lower == u"gb2312")
        return TextEncoding::Gb18030;
    if (lower == u"big5" || lower == u"big-5" || lower == u"cp950")
        return TextEncoding::Big5;
    if (lower == u"utf-16le" || lower == u"utf-16")
        return TextEncoding::Utf16Le;
    if (lower == u"utf-16be")
        return TextEncoding::Utf16Be;
    return std::nullopt;
}

QString encodingName(TextEncoding encoding) {
    switch (encoding) {
        case TextEncoding::Utf8:
            return QStringLiteral("UTF-8");
        case TextEncoding::Utf8WithBom:
            return QStringLiteral("UTF-8（带 BOM）");
        case TextEncoding::Utf16Le:
            return QStringLiteral("UTF-16LE");
        case TextEncoding::Utf16Be:
            return QStringLiteral("UTF-16BE");
        case TextEncoding::Gb18030:
            return QStringLiteral("GB18030");
        case TextEncoding::Gbk:
            return QStringLiteral("GBK");
        case TextEncoding::Big5:
            return QStringLiteral("Big5");
    }
    return {};
}

namespace {

// Half of a surrogate pair without its other half: no encoding of a file
// holds it (the UTF encoders would write U+FFFD in its place).
QString loneSurrogates(QStringView text) {
    QString lone;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool pair =
            text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        if (pair)
            ++i;
        else if (text[i].isSurrogate() && !lone.contains(text[i]))
            lone += text[i];
    }
    return lone;
}

}  // namespace

QString unencodable(QStringView text, TextEncoding encoding) {
    QString lacking = loneSurrogates(text);
    if (encoding != TextEncoding::Gbk)
        return lacking;
    QStringEncoder whole = encoderFor(encoding);
    const QByteArray encoded = whole(text);
    if (!whole.hasError())
        return lacking;
    // Only now, character by character, to name them.
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype length =
            text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2
                                                                                             : 1;
        const QStringView character = text.mid(i, length);
        QStringEncoder one = encoderFor(encoding);
        const QByteArray bytes = one(character);
        if (one.hasError() && !lacking.contains(character))
            lacking += character;
        i += length;
    }
    return lacking;
}

namespace {

// UTF-8 without a lone surrogate, as nearly every text is, by the plain
// encoder; anything else by Qt's.
QByteArray encodedBody(QStringView text, TextEncoding encoding) {
    if (encoding == TextEncoding::Utf8 || encoding == TextEncoding::Utf8WithBom) {
        QByteArray body(3 * text.size(), Qt::Uninitialized);
        if (const char* end = encodedUtf8(text, body.data())) {
            body.truncate(end - body.constData());
            if (body.capacity() > body.size() + body.size() / 4)
                body.squeeze();  // Chinese takes three bytes a unit, ASCII one
            return body;
        }
    }
    QStringEncoder encoder = encoderFor(encoding);
    return encoder(text);
}

}  // namespace

QByteArray encodeText(QStringView text, TextEncoding encoding) {
    const QByteArray body = encodedBody(text, encoding);
    switch (encoding) {
        case TextEncoding::Utf8WithBom:
            return "\xEF\xBB\xBF" + body;
        case TextEncoding::Utf16Le:
            return "\xFF\xFE" + body;
        case TextEncoding::Utf16Be:
            return "\xFE\xFF" + body;
        default:
            return body;
    }
}

QString withLineBreaks(QStringView text, LineBreaks breaks) {
    const QStringView lineBreak = breaks == LineBreaks::CrLf ? u"\r\n"
                                  : breaks == LineBreaks::Cr ? u"\r"
                                                             : u"\n";
    QString out;
    out.reserve(text.size());
    qsizetype copied = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'\r' && text[i] != u'\n')
            continue;
        out += text.mid(copied, i - copied);
        out += lineBreak;
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        copied = i + 1;
    }
    out += text.mid(copied);
    return out;
}

}  // namespace zv
