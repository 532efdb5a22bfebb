#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <optional>
#include <stdexcept>
#include <vector>

// Text files as users have them: UTF-8 with or without a byte order mark,
// UTF-16 with one, or the Chinese national encodings (GB18030, which holds
// GBK and GB2312).
namespace zv {

enum class TextEncoding { Utf8, Utf8WithBom, Utf16Le, Utf16Be, Gb18030, Gbk, Big5 };

// How a file's lines end, as far as it is consistent.
enum class LineBreaks { Lf, CrLf, Cr };

struct DecodedText {
    QString text;  // as in the file, line breaks untouched
    TextEncoding encoding = TextEncoding::Utf8;
    LineBreaks lineBreaks = LineBreaks::Lf;
    // Where UTF-16 bytes were not whole UTF-16 (half of a surrogate pair
    // alone, or a byte left over at the end, read as U+FFFD), ascending;
    // only filled when the caller keeps such text (Malformed::Keep).
    std::vector<qsizetype> malformed;
};

// What becomes of UTF-16 bytes that are not whole UTF-16: the decoder takes
// half a surrogate pair as it is and a byte left over as U+FFFD, so the
// text would quietly differ from the file. Refused, or kept and pointed out
// (DecodedText::malformed) for a caller that refuses line by line.
enum class Malformed { Refuse, Keep };

// The bytes are not text in any encoding the program reads.
class NotTextError : public std::runtime_error {
public:
    explicit NotTextError(QString reason)
        : std::runtime_error("not text"), reason_(std::move(reason)) {}
    // Why, in the program's language.
    const QString& reason() const { return reason_; }

private:
    QString reason_;
};

// Decodes a file's bytes: a byte order mark says UTF-8 or UTF-16; otherwise
// valid UTF-8 is UTF-8, and anything else is Chinese in GB18030 (which holds
// GBK and GB2312, the simplified script of the mainland) or Big5 (the
// traditional script of Taiwan and Hong Kong), as ICU's charset detector
// judges it from the first bytes and as the bytes are valid in. Where both
// are valid and the detector cannot tell them apart, the bytes are refused,
// naming the likelier. Bytes with a NUL character in them, or valid in no
// candidate, are refused with NotTextError. A character cut off at the end
// counts as invalid.
// With an encoding given, the bytes are decoded in that one (a byte order
// mark of it skipped), NotTextError when they are not valid in it.
// UTF-16 that is not whole is refused with the line it is on, or kept as
// `malformed` says.
DecodedText decodeText(const QByteArray& bytes, std::optional<TextEncoding> encoding = std::nullopt,
                       Malformed malformed = Malformed::Refuse);

// How much of a file decodeTextFile reads at a time.
inline constexpr qsizetype kTextBlockBytes = qsizetype(4) * 1024 * 1024;

// Decodes a file with the results and refusals of decodeText(readWholeFile(
// path, maxBytes), ...), without holding the file's bytes and its text at
// once: a regular file is read `blockBytes` at a time and decoded in pieces
// that end at a line break, from its start again for a second candidate
// encoding. Anything else (a device, a pipe) is read whole, then decoded.
// Throws FileError and NotTextError.
DecodedText decodeTextFile(const QString& path, qint64 maxBytes,
                           std::optional<TextEncoding> encoding = std::nullopt,
                           Malformed malformed = Malformed::Refuse,
                           qsizetype blockBytes = kTextBlockBytes);

// The line, counted from 1, that a position of a text is on; CR LF, a lone
// CR and a lone LF each end a line.
qsizetype lineNumberAt(QStringView text, qsizetype position);

// A named encoding as the command line and the dialogs take it: "utf-8",
// "gbk", "gb18030", "gb2312" (read as GB18030), "big5", "utf-16le",
// "utf-16be".
std::optional<TextEncoding> encodingNamed(QStringView name);
QString encodingName(TextEncoding encoding);

// The characters of `text` that the encoding cannot hold (GBK lacks most of
// Unicode; the others hold it all; none holds half a surrogate pair), each
// once, in order of appearance.
QString unencodable(QStringView text, TextEncoding encoding);

// Encodes text (UTF-8 with a byte order mark when asked for it, UTF-16 with
// one). Characters the encoding lacks must have been refused before.
QByteArray encodeText(QStringView text, TextEncoding encoding);

// The kind of line break a text uses most (LF when it has none).
LineBreaks lineBreaksOf(QStringView text);

// The text with every line break (CR LF, lone CR, lone LF) written as asked.
QString withLineBreaks(QStringView text, LineBreaks breaks);

}  // namespace zv
