#include "util/JsonWriter.h"

#include "util/Utf8.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace zv {

namespace {

char hexDigit(unsigned digit) {
    return char(digit < 10 ? '0' + digit : 'a' + digit - 10);
}

// Whether an ASCII character is written as an escape.
bool escaped(unsigned c) {
    return c < 0x20 || c == '"' || c == '\\';
}

bool isHighSurrogate(char16_t u) {
    return u >= 0xD800 && u < 0xDC00;
}
bool isLowSurrogate(char16_t u) {
    return u >= 0xDC00 && u < 0xE000;
}

// The escapes of two bytes; the others take six.
bool twoByteEscape(char16_t u) {
    return u == '"' || u == '\\' || u == '\b' || u == '\f' || u == '\n' || u == '\r' || u == '\t';
}

// The escape of an ASCII character or a lone surrogate.
char* writeEscape(char* at, char16_t u) {
    *at++ = '\\';
    switch (u) {
        case '"':
            *at++ = '"';
            return at;
        case '\\':
            *at++ = '\\';
            return at;
        case '\b':
            *at++ = 'b';
            return at;
        case '\f':
            *at++ = 'f';
            return at;
        case '\n':
            *at++ = 'n';
            return at;
        case '\r':
            *at++ = 'r';
            return at;
        case '\t':
            *at++ = 't';
            return at;
        default:
            *at++ = 'u';
            for (int shift = 12; shift >= 0; shift -= 4)
                *at++ = hexDigit((u >> shift) & 0xF);
            return at;
    }
}

}  // namespace

void JsonWriter::separate() {
    if (afterKey_)
        afterKey_ = false;
    else if (!first_)
        out_ += ',';
    first_ = false;
}

void JsonWriter::beginObject() {
    separate();
    out_ += '{';
    first_ = true;
}

void JsonWriter::endObject() {
    out_ += '}';
    first_ = false;
}

void JsonWriter::beginArray() {
    separate();
    out_ += '[';
    first_ = true;
}

void JsonWriter::endArray() {
    out_ += ']';
    first_ = false;
}

void JsonWriter::key(QLatin1StringView name) {
    separate();
    appendString(QByteArrayView(name.data(), name.size()));
    out_ += ':';
    afterKey_ = true;
}

void JsonWriter::value(QStringView text) {
    separate();
    appendString(text, false);
}

void JsonWriter::valueWithLfBreaks(QStringView text) {
    separate();
    appendString(text, true);
}

void JsonWriter::utf8Value(QByteArrayView text) {
    separate();
    appendString(text);
}

namespace {

// One character of three bytes, U+0800 to U+FFFF but for surrogates: four
// bytes stored, three kept, so that the room must hold one byte more.
char* putThreeBytes(char* at, char16_t u) {
    const std::uint32_t bytes =
        (0xE0u | (u >> 12)) | (0x80u | ((u >> 6) & 0x3F)) << 8 | (0x80u | (u & 0x3F)) << 16;
    std::memcpy(at, &bytes, sizeof bytes);
    return at + 3;
}

#if defined(__SSE2__)
// Eight units written at a stroke where they are all of one plain kind:
// characters of three bytes (most of Chinese), or ASCII that is never
// escaped. Where the bytes went on to, or nullptr when the units are mixed.
char* putEightPlain(const char16_t* p, char* at) {
    const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    if (notThreeByteUnits(units) == 0) {
        for (int i = 0; i < 8; ++i)
            at = putThreeBytes(at, p[i]);
        return at;
    }
    const __m128i zero = _mm_setzero_si128();
    const __m128i ascii =
        _mm_cmpeq_epi16(_mm_and_si128(units, _mm_set1_epi16(short(0xFF80))), zero);
    const __m128i control =
        _mm_cmpeq_epi16(_mm_and_si128(units, _mm_set1_epi16(short(0xFFE0))), zero);
    const __m128i special = _mm_or_si128(_mm_cmpeq_epi16(units, _mm_set1_epi16('"')),
                                         _mm_cmpeq_epi16(units, _mm_set1_epi16('\\')));
    if (_mm_movemask_epi8(ascii) != 0xFFFF ||
        _mm_movemask_epi8(_mm_or_si128(control, special)) != 0)
        return nullptr;
    _mm_storel_epi64(reinterpret_cast<__m128i*>(at), _mm_packus_epi16(units, zero));
    return at + 8;
}
#else
char* putEightPlain(const char16_t*, char*) {
    return nullptr;
}
#endif

}  // namespace

// Written in one pass into room for three bytes a unit, which all but the
// six-byte escapes (rare control characters, lone surrogates) keep within;
// those make room for themselves.
void JsonWriter::appendString(QStringView text, bool crLfAsLf) {
    qsizetype written = out_.size();
    out_.resize(written + 3 * text.size() + 2);
    char* at = out_.data() + written;
    *at++ = '"';
    const char16_t* const end = text.utf16() + text.size();
    for (const char16_t* p = text.utf16(); p < end; ++p) {
        if (end - p >= 8) {
            if (char* const after = putEightPlain(p, at)) {
                at = after;
                p += 7;
                continue;
            }
        }
        const char16_t u = *p;
        if (u >= 0x800 && !isHighSurrogate(u) && !isLowSurrogate(u)) {
            at = putThreeBytes(at, u);
        } else if (u < 0x80 && !escaped(u)) {
            *at++ = char(u);
        } else if (u < 0x80 && twoByteEscape(u)) {
            if (!(crLfAsLf && u == u'\r' && p + 1 < end && p[1] == u'\n'))
                at = writeEscape(at, u);
        } else if (u >= 0x80 && u < 0x800) {
            *at++ = char(0xC0 | (u >> 6));
            *at++ = char(0x80 | (u & 0x3F));
        } else if (isHighSurrogate(u) && p + 1 < end && isLowSurrogate(p[1])) {
            const char32_t c = 0x10000 + ((char32_t(u) - 0xD800) << 10) + (p[1] - 0xDC00);
            ++p;
            *at++ = char(0xF0 | (c >> 18));
            *at++ = char(0x80 | ((c >> 12) & 0x3F));
            *at++ = char(0x80 | ((c >> 6) & 0x3F));
            *at++ = char(0x80 | (c & 0x3F));
        } else {
            written = at - out_.data();
            const qsizetype needed = written + 6 + 3 * (end - p - 1) + 1;
            if (needed > out_.size()) {
                out_.resize(needed + out_.size() / 8);
                at = out_.data() + written;
            }
            at = writeEscape(at, u);
        }
    }
    *at++ = '"';
    out_.resize(at - out_.data());
}

void JsonWriter::appendString(QByteArrayView text) {
    out_.reserve(out_.size() + text.size() + 2);
    out_ += '"';
    qsizetype plain = 0;  // the start of the run not yet written
    for (qsizetype i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (!escaped(c))
            continue;
        out_.append(text.sliced(plain, i - plain));
        char escape[6];
        out_.append(escape, writeEscape(escape, c) - escape);
        plain = i + 1;
    }
    out_.append(text.sliced(plain));
    out_ += '"';
}

void JsonWriter::value(qint64 number) {
    separate();
    out_ += QByteArray::number(number);
}

// A double that is a whole number within a double's exact integers is
// written as an integer, as Qt keeps such a value as one.
void JsonWriter::value(double number) {
    constexpr double kExactIntegers = 9007199254740992.0;  // 2^53
    if (std::trunc(number) == number && std::abs(number) <= kExactIntegers) {
        value(qint64(number));
        return;
    }
    separate();
    out_ += std::isfinite(number) ? QByteArray::number(number, 'g', QLocale::FloatingPointShortest)
                                  : QByteArray("null");
}

void JsonWriter::rawValue(QByteArrayView json) {
    separate();
    out_.append(json);
}

QByteArray compactJson(const QJsonValue& value) {
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

}  // namespace zv
