#pragma once

#include <QByteArrayView>
#include <QStringView>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zv {

// UTF-8 decoded to UTF-16 into `out`, which has room for a unit a byte:
// the end of what was written, or nullptr when the bytes are not UTF-8 as
// Qt's decoder reads it without complaint (an overlong form, a surrogate,
// beyond U+10FFFF, a sequence cut short), which is then left to say what
// is wrong. A byte order mark is a character here (U+FEFF) like any other.
// Runs of ASCII and of Chinese, three bytes a character, go several
// characters at a stroke, where Qt's decoder takes them one by one.
char16_t* decodedUtf8(QByteArrayView bytes, char16_t* out);

// UTF-16 encoded as UTF-8 into `out`, which has room for three bytes a
// unit: the end of what was written, or nullptr at a lone half of a
// surrogate pair, which UTF-8 cannot hold and Qt's encoder then writes as
// it does.
char* encodedUtf8(QStringView text, char* out);

#if defined(__SSE2__)
// Of eight UTF-16 units, those that are not a character of three bytes in
// UTF-8 (U+0800 to U+FFFF but for surrogates: the top five bits neither
// 00000 nor 11011), as a mask of two bits a unit; 0 when all eight are, as
// runs of Chinese are. For the code that takes such runs at a stroke.
inline int notThreeByteUnits(__m128i units) {
    const __m128i top = _mm_and_si128(units, _mm_set1_epi16(short(0xF800)));
    return _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(top, _mm_setzero_si128()),
                                          _mm_cmpeq_epi16(top, _mm_set1_epi16(short(0xD800)))));
}
#endif

}  // namespace zv
