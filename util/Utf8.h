#pragma once

#include <QByteArrayView>
#include <QStringView>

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

}  // namespace zv
