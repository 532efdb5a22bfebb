#include "util/TextCodec.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <array>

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
    }
    return "UTF-8";
}

QStringDecoder decoderFor(TextEncoding encoding) {
    return QStringDecoder(converterName(encoding), kStateless);
}

QStringEncoder encoderFor(TextEncoding encoding) {
    return QStringEncoder(converterName(encoding), kStateless);
}

std::optional<QString> tryDecode(QByteArrayView bytes, TextEncoding encoding) {
    QStringDecoder decoder = decoderFor(encoding);
    QString text = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    text.squeeze();  // decoders make room for one code unit per byte
    return text;
}

struct Candidate {
    TextEncoding encoding;
    qsizetype skip;  // the byte order mark
};

// The encoding the bytes announce with a byte order mark, if any.
std::optional<Candidate> markedEncoding(const QByteArray& bytes) {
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
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            ++counts[1];
            ++i;
        } else if (text[i] == u'\n') {
            ++counts[0];
        } else if (text[i] == u'\r') {
            ++counts[2];
        }
    }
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

DecodedText checked(QString text, TextEncoding encoding, qsizetype byteCount, Malformed malformed) {
    if (text.contains(QChar(u'\0')))
        throw NotTextError(QStringLiteral("含有空字符（NUL），不是文本文件"));
    std::vector<qsizetype> broken;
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

DecodedText decodedAs(const QByteArray& bytes, TextEncoding encoding, Malformed malformed) {
    const auto marked = markedEncoding(bytes);
    const auto unmarked = [](TextEncoding e) {
        return e == TextEncoding::Utf8WithBom ? TextEncoding::Utf8 : e;
    };
    const qsizetype skip =
        marked && unmarked(marked->encoding) == unmarked(encoding) ? marked->skip : 0;
    auto text = tryDecode(QByteArrayView(bytes).sliced(skip), encoding);
    if (!text)
        throw NotTextError(QStringLiteral("不是有效的 %1 文本").arg(encodingName(encoding)));
    return checked(std::move(*text), encoding, bytes.size() - skip, malformed);
}

}  // namespace

DecodedText decodeText(const QByteArray& bytes, std::optional<TextEncoding> encoding,
                       Malformed malformed) {
    if (encoding)
        return decodedAs(bytes, *encoding, malformed);
    if (const auto marked = markedEncoding(bytes)) {
        auto text = tryDecode(QByteArrayView(bytes).sliced(marked->skip), marked->encoding);
        if (!text)
            throw NotTextError(QStringLiteral("以 %1 的标记开头，内容却不是有效的 %1 文本")
                                   .arg(encodingName(marked->encoding)));
        return checked(std::move(*text), marked->encoding, bytes.size() - marked->skip, malformed);
    }
    if (bytes.contains('\0'))
        throw NotTextError(QStringLiteral("含有空字节（NUL），不是文本文件"));
    for (TextEncoding candidate : {TextEncoding::Utf8, TextEncoding::Gb18030})
        if (auto text = tryDecode(bytes, candidate))
            return checked(std::move(*text), candidate, bytes.size(), malformed);
    throw NotTextError(QStringLiteral("既不是有效的 UTF-8，也不是有效的 GBK/GB18030 文本"));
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

QByteArray encodeText(QStringView text, TextEncoding encoding) {
    QStringEncoder encoder = encoderFor(encoding);
    const QByteArray body = encoder(text);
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
