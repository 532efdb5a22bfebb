#include "util/Utf8.h"

#include <QtEndian>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define ZV_UTF8_SSSE3 1
#endif

namespace zv {

namespace {

#if defined(ZV_UTF8_SSSE3)

// SSSE3's byte shuffle moves the bytes of several Chinese characters into
// place at once. Every x86-64 processor made since 2011 has it; the program
// is built for the first ones, so it is asked for once, at the first text.
bool hasSsse3() {
    static const bool has = __builtin_cpu_supports("ssse3");
    return has;
}

__m128i bytes16(int b0, int b1, int b2, int b3, int b4, int b5, int b6, int b7, int b8, int b9,
                int b10, int b11, int b12, int b13, int b14, int b15) {
    return _mm_setr_epi8(char(b0), char(b1), char(b2), char(b3), char(b4), char(b5), char(b6),
                         char(b7), char(b8), char(b9), char(b10), char(b11), char(b12), char(b13),
                         char(b14), char(b15));
}

// The bytes `from`, `from` + 3, + 6 and + 9 (a lead, first or second trail
// of four characters), each in the low byte of a unit; the four units past
// them zero.
__attribute__((target("ssse3"))) __m128i everyThirdByte(__m128i bytes, int from) {
    return _mm_shuffle_epi8(bytes, bytes16(from, -1, from + 3, -1, from + 6, -1, from + 9, -1, -1,
                                           -1, -1, -1, -1, -1, -1, -1));
}

// Four characters of three bytes each from the twelve bytes at `at` (sixteen
// readable), or false when the bytes are anything else.
__attribute__((target("ssse3"))) bool decodedFourThreeByteCharacters(const unsigned char* at,
                                                                     char16_t* out) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const __m128i shapeMask =
        bytes16(0xF0, 0xC0, 0xC0, 0xF0, 0xC0, 0xC0, 0xF0, 0xC0, 0xC0, 0xF0, 0xC0, 0xC0, 0, 0, 0, 0);
    const __m128i shape =
        bytes16(0xE0, 0x80, 0x80, 0xE0, 0x80, 0x80, 0xE0, 0x80, 0x80, 0xE0, 0x80, 0x80, 0, 0, 0, 0);
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(bytes, shapeMask), shape)) != 0xFFFF)
        return false;
    const __m128i units = _mm_or_si128(
        _mm_slli_epi16(_mm_and_si128(everyThirdByte(bytes, 0), _mm_set1_epi16(0x0F)), 12),
        _mm_or_si128(
            _mm_slli_epi16(_mm_and_si128(everyThirdByte(bytes, 1), _mm_set1_epi16(0x3F)), 6),
            _mm_and_si128(everyThirdByte(bytes, 2), _mm_set1_epi16(0x3F))));
    if ((notThreeByteUnits(units) & 0xFF) != 0)
        return false;
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), units);
    return true;
}

__attribute__((target("ssse3"))) qsizetype decodedThreeByteRunSsse3(const unsigned char* at,
                                                                    const unsigned char* end,
                                                                    char16_t* out) {
    const unsigned char* const start = at;
    while (end - at >= 16 && decodedFourThreeByteCharacters(at, out)) {
        at += 12;
        out += 4;
    }
    return at - start;
}

#endif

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

// A run of Chinese, four characters at a stroke where the processor has the
// means: the bytes taken from `at` (three a character of U+0800 to U+FFFF
// but for surrogates), their units written to `out`; 0 where the run is
// short or the means are missing.
qsizetype decodedThreeByteRun(const unsigned char* at, const unsigned char* end, char16_t* out) {
#if defined(ZV_UTF8_SSSE3)
    if (hasSsse3())
        return decodedThreeByteRunSsse3(at, end, out);
#endif
    (void)at, (void)end, (void)out;
    return 0;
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
    // A run is not looked for again within twelve bytes that held another character.
    const unsigned char* nextRun = at;
    while (at < end) {
        if (*at >= 0xE0 && *at < 0xF0 && at >= nextRun && end - at >= 16) {
            const qsizetype run = decodedThreeByteRun(at, end, out);
            nextRun = at + run + 12;
            if (run > 0) {
                at += run;
                out += run / 3;
                continue;
            }
        }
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
