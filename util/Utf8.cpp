#include "util/Utf8.h"

#include <QtEndian>

namespace zv {

namespace {

bool isTrail(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// Eight bytes of ASCII, taken whole.
bool putEightAscii(const unsigned char* at, char16_t*& out) {
    if ((qFromLittleEndian<quint64>(at) & 0x8080808080808080) != 0)
        return false;
    for (int i = 0; i < 8; ++i)
        *out++ = at[i];
    return true;
}

// Chinese is three bytes a character: the two characters that the eight
// bytes from `at` open with, when they are two such characters (neither
// overlong nor a surrogate), written to `out`; false otherwise.
bool decodedTwoThreeByteCharacters(const unsigned char* at, char16_t* out) {
    const quint64 bytes = qFromLittleEndian<quint64>(at);  // at[0] lowest
    constexpr quint64 kShape = 0xC0C0F0C0C0F0;             // lead 1110xxxx, trails 10xxxxxx
    constexpr quint64 kTwoCharacters = 0x8080E08080E0;
    if ((bytes & kShape) != kTwoCharacters)
        return false;
    const auto unit = [](unsigned lead, unsigned trail1, unsigned trail2) {
        return char16_t((lead & 0x0F) << 12 | (trail1 & 0x3F) << 6 | (trail2 & 0x3F));
    };
    out[0] = unit(at[0], at[1], at[2]);
    out[1] = unit(at[3], at[4], at[5]);
    const auto plain = [](char16_t u) { return u >= 0x800 && (u & 0xF800) != 0xD800; };
    return plain(out[0]) && plain(out[1]);
}

// One character: the bytes it took, or 0 when it is not valid.
int putCharacter(const unsigned char* at, const unsigned char* end, char16_t*& out) {
    const unsigned c = *at;
    const auto left = end - at;
    if (c < 0x80) {
        *out++ = char16_t(c);
        return 1;
    }
    if (c >= 0xC2 && c < 0xE0 && left >= 2 && isTrail(at[1])) {
        *out++ = char16_t((c & 0x1F) << 6 | (at[1] & 0x3F));
        return 2;
    }
    if (c >= 0xE0 && c < 0xF0 && left >= 3 && isTrail(at[1]) && isTrail(at[2])) {
        const char32_t u = (c & 0x0F) << 12 | (at[1] & 0x3F) << 6 | (at[2] & 0x3F);
        if (u < 0x800 || (u >= 0xD800 && u < 0xE000))
            return 0;
        *out++ = char16_t(u);
        return 3;
    }
    if (c >= 0xF0 && c < 0xF5 && left >= 4 && isTrail(at[1]) && isTrail(at[2]) && isTrail(at[3])) {
        const char32_t u =
            (c & 0x07) << 18 | (at[1] & 0x3F) << 12 | (at[2] & 0x3F) << 6 | (at[3] & 0x3F);
        if (u < 0x10000 || u > 0x10FFFF)
            return 0;
        *out++ = char16_t(0xD800 + ((u - 0x10000) >> 10));
        *out++ = char16_t(0xDC00 + ((u - 0x10000) & 0x3FF));
        return 4;
    }
    return 0;
}

bool isSurrogate(char16_t u) {
    return (u & 0xF800) == 0xD800;
}

}  // namespace

char* encodedUtf8(QStringView text, char* out) {
    const char16_t* const end = text.utf16() + text.size();
    for (const char16_t* p = text.utf16(); p < end; ++p) {
        const char16_t u = *p;
        if (u < 0x80) {
            *out++ = char(u);
        } else if (u < 0x800) {
            *out++ = char(0xC0 | (u >> 6));
            *out++ = char(0x80 | (u & 0x3F));
        } else if (!isSurrogate(u)) {
            *out++ = char(0xE0 | (u >> 12));
            *out++ = char(0x80 | ((u >> 6) & 0x3F));
            *out++ = char(0x80 | (u & 0x3F));
        } else if (u < 0xDC00 && p + 1 < end && p[1] >= 0xDC00 && p[1] < 0xE000) {
            const char32_t c = 0x10000 + ((char32_t(u) - 0xD800) << 10) + (p[1] - 0xDC00);
            ++p;
            *out++ = char(0xF0 | (c >> 18));
            *out++ = char(0x80 | ((c >> 12) & 0x3F));
            *out++ = char(0x80 | ((c >> 6) & 0x3F));
            *out++ = char(0x80 | (c & 0x3F));
        } else {
            return nullptr;
        }
    }
    return out;
}

char16_t* decodedUtf8(QByteArrayView bytes, char16_t* out) {
    const auto* at = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = at + bytes.size();
    while (at < end) {
        if (end - at >= 8) {
            if (putEightAscii(at, out)) {
                at += 8;
                continue;
            }
            if (decodedTwoThreeByteCharacters(at, out)) {
                out += 2;
                at += 6;
                continue;
            }
        }
        const int taken = putCharacter(at, end, out);
        if (taken == 0)
            return nullptr;
        at += taken;
    }
    return out;
}

}  // namespace zv
