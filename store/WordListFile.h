#pragma once

#include "util/TextCodec.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace zv::store {

// The largest list of words read from a file.
inline constexpr qint64 kMaxWordListFileBytes = qint64(64) * 1024 * 1024;

// A list of words, one a line, as people keep them in text files: each line
// trimmed of white space, empty lines skipped, a word given twice kept once,
// in order.
QStringList wordListOf(QStringView text);

// The words of a text file in any encoding the program reads (found from the
// bytes unless given). Throws FileError and NotTextError.
QStringList readWordListFile(const QString& path, std::optional<TextEncoding> encoding = {});

}  // namespace zv::store
