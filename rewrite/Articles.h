#pragma once

#include "util/Files.h"
#include "util/TextCodec.h"

#include <QByteArray>
#include <QString>
#include <optional>

// Articles as files: read in the encodings users have, written back as asked.
namespace zv::rewrite {

// An article's text as the editor holds it (every line break CR LF), and how
// its file wrote it, so that a result can be written the same way.
struct Article {
    QString text;
    TextEncoding encoding = TextEncoding::Utf8;
    LineBreaks lineBreaks = LineBreaks::Lf;
};

// Decodes a file's bytes in the encoding given, or the one they show
// (decodeText). The bytes are let go as soon as they are decoded, so a long
// article is not held twice. Throws NotTextError.
Article articleFromBytes(QByteArray bytes, std::optional<TextEncoding> encoding);

// An article handed over as text rather than bytes (a record of a stream):
// refused with NotTextError as its bytes would be (a NUL character), and
// for half a surrogate pair alone, which no file could hold.
Article articleFromText(QString text);

// Reads an article file of at most `maxBytes`. Throws FileError (cannot be
// read, too large, not of the kinds asked for) or NotTextError.
Article readArticle(const QString& path, std::optional<TextEncoding> encoding, qint64 maxBytes,
                    FileKinds kinds = FileKinds::Any);

// A result as a file holds it: its line breaks written as asked, encoded.
QByteArray articleBytes(QString text, TextEncoding encoding, LineBreaks lineBreaks);
// The same text before it is encoded.
QString articleText(QString text, LineBreaks lineBreaks);

}  // namespace zv::rewrite
