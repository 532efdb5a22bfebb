#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>

// The reading of one line of `rewrite --jsonl` in the common case, by a
// strict, fast reader (RapidJSON). It takes only lines that Qt's reader
// reads too, to the same values; every other line (bad JSON, an id or text
// missing or of another kind, a number that is not a whole 64-bit one, a
// repeated id or text, halves of surrogate pairs, deep nesting) is left to
// Qt's reader, so that what such a line gets, down to the words and byte
// offsets of its error, stays as it is.
namespace zv::cli {

struct PlainRecord {
    QByteArray idJson;  // the id as the answer writes it back
    QString idName;     // what seeds the record's draws: a string itself, a number as written
    // The text as the rewrite takes an article: line breaks CR LF, no NUL
    // (a text with one is left to Qt's reading, as a text that is not
    // text).
    QString article;
};

// The record on a line that is an object with an id (a string, or a whole
// number that a 64-bit integer holds) and a text; nothing for any other line.
// A line with this much room past its end is read in place; any other is
// copied first.
inline constexpr qsizetype kPlainRecordRoom = 16;
std::optional<PlainRecord> readPlainRecord(const QByteArray& line);

// The same for a line that a NUL ends, with kPlainRecordRoom bytes from its
// end on (the NUL first) that may be read: lines kept together in one buffer.
std::optional<PlainRecord> readPlainRecordInPlace(QByteArrayView line);

}  // namespace zv::cli
