#include "cli/JsonlRecord.h"

#include "util/JsonWriter.h"
#include "util/Text.h"
#include "util/Utf8.h"

// Strings are copied sixteen bytes at a time (SSE2 is in every x86-64),
// aligned blocks that may reach 15 bytes past a line's end: see
// readPlainRecord for the room made there.
#if defined(__SSE2__)
#define RAPIDJSON_SSE2
#endif
#include <rapidjson/reader.h>
#include <algorithm>
#include <charconv>
#include <cstring>
#include <utility>

namespace zv::cli {

namespace {

// Qt stops at a nesting far deeper than any record needs; a line nested
// this deep is left to it to judge.
constexpr int kMaxDepth = 64;

// The reader copies strings without checking them as UTF-8 (its own check
// goes a byte at a time); each is checked by Qt's own rules instead, the
// text while it is decoded. An escaped half of a surrogate pair, which Qt
// keeps as it is, comes out of the reader as an encoded surrogate and fails
// the check.
bool validUtf8(const char* text, std::size_t size) {
    return QByteArrayView(text, qsizetype(size)).isValidUtf8();
}

// Qt's reader drops a byte order mark that opens a string or a key.
bool opensWithByteOrderMark(const char* text, std::size_t size) {
    return QByteArrayView(text, qsizetype(size)).startsWith("\xEF\xBB\xBF");
}

// A record's text as the rewrite takes an article: UTF-16 with every lone CR
// or LF made CR LF. Valid UTF-8 as Qt has it (no overlong forms, no
// surrogates, nothing past U+10FFFF) and no NUL, else nothing: Qt's reading
// then says what is wrong.
std::optional<QString> articleFromUtf8(const char* bytes, std::size_t size) {
    QString text(qsizetype(size), Qt::Uninitialized);
    char16_t* const begin = reinterpret_cast<char16_t*>(text.data());
    const char16_t* const end = decodedUtf8(QByteArrayView(bytes, qsizetype(size)), begin);
    if (!end)
        return std::nullopt;
    text.truncate(end - begin);
    if (containsNul(text))
        return std::nullopt;
    text = withCrLfBreaks(std::move(text));
    // Chinese takes three bytes a character: the room left is given back.
    if (text.capacity() > text.size() + text.size() / 4)
        text.squeeze();
    return text;
}

// A number without fraction or exponent that a 64-bit integer holds, as Qt
// keeps it; any other number is left to Qt.
std::optional<qint64> wholeNumber(const char* text, std::size_t size) {
    const char* const end = text + size;
    if (std::find_if(text, end, [](char c) { return c == '.' || c == 'e' || c == 'E'; }) != end)
        return std::nullopt;
    qint64 value = 0;
    const auto [stop, error] = std::from_chars(text, end, value);
    if (error != std::errc() || stop != end)
        return std::nullopt;
    return value;
}

// Takes the id and text of a record from the reader's events; returning
// false stops the reading and leaves the line to Qt.
class RecordHandler : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, RecordHandler> {
public:
    bool Null() { return takesOtherValue(); }
    bool Bool(bool) { return takesOtherValue(); }

    bool RawNumber(const char* text, rapidjson::SizeType size, bool) {
        const std::optional<qint64> number = wholeNumber(text, size);
        if (!number)
            return false;
        if (topField() != Field::Id)
            return takesOtherValue();
        record_.idJson = QByteArray::number(*number);
        record_.idName = QString::fromLatin1(record_.idJson);
        return true;
    }

    bool String(const char* text, rapidjson::SizeType size, bool) {
        const bool ownField = topField() == Field::Id || topField() == Field::Text;
        if (ownField && opensWithByteOrderMark(text, size))
            return false;
        if (topField() == Field::Text) {
            std::optional<QString> article = articleFromUtf8(text, size);
            record_.article = article ? std::move(*article) : QString();
            return article.has_value();
        }
        if (!validUtf8(text, size))
            return false;
        if (topField() != Field::Id)
            return takesOtherValue();
        JsonWriter json(record_.idJson);
        json.utf8Value(QByteArrayView(text, size));
        record_.idName = QString::fromUtf8(text, size);
        return true;
    }

    bool StartObject() {
        if (depth_ > 0 && !takesOtherValue())
            return false;
        return ++depth_ <= kMaxDepth;
    }
    bool StartArray() { return takesOtherValue() && ++depth_ <= kMaxDepth; }
    bool EndObject(rapidjson::SizeType) { return leave(); }
    bool EndArray(rapidjson::SizeType) { return leave(); }

    bool Key(const char* text, rapidjson::SizeType size, bool) {
        if (!validUtf8(text, size) || opensWithByteOrderMark(text, size))
            return false;
        if (depth_ != 1)
            return true;
        const QByteArrayView key(text, size);
        field_ = key == "id" ? Field::Id : key == "text" ? Field::Text : Field::Other;
        // A repeated id or text: which one counts is Qt's to say.
        bool& seen = field_ == Field::Id ? sawId_ : sawText_;
        if (field_ != Field::Other && std::exchange(seen, true))
            return false;
        return true;
    }

    bool complete() const { return sawId_ && sawText_; }
    PlainRecord take() { return std::move(record_); }

private:
    enum class Field { None, Id, Text, Other };

    // The field whose value comes now, when the value is one of the
    // record's own fields.
    Field topField() const { return depth_ == 1 ? field_ : Field::None; }

    // Whether a value that is not the id or text fits here: not as the line
    // itself, not as the id or text.
    bool takesOtherValue() const { return depth_ > 1 || (depth_ == 1 && field_ == Field::Other); }

    bool leave() {
        --depth_;
        return true;
    }

    int depth_ = 0;
    Field field_ = Field::None;
    bool sawId_ = false;
    bool sawText_ = false;
    PlainRecord record_;
};

}  // namespace

std::optional<PlainRecord> readPlainRecord(const QByteArray& line) {
    // The reader's blocks of sixteen bytes stay within the line's own room,
    // which holds the NUL after its end too; a line with less room past it
    // is read from a copy with room.
    if (line.capacity() < line.size() + kPlainRecordRoom) {
        QByteArray roomy;
        roomy.reserve(line.size() + kPlainRecordRoom);
        roomy.append(line);
        return readPlainRecordInPlace(roomy);
    }
    return readPlainRecordInPlace(line);
}

std::optional<PlainRecord> readPlainRecordInPlace(QByteArrayView line) {
    constexpr unsigned kFlags =
        rapidjson::kParseNumbersAsStringsFlag | rapidjson::kParseIterativeFlag;
    // No string is longer than the line: the reader's stack is made once.
    rapidjson::Reader reader(nullptr, std::size_t(line.size()) + 1);
    rapidjson::StringStream stream(line.data());
    RecordHandler handler;
    const rapidjson::ParseResult parsed = reader.Parse<kFlags>(stream, handler);
    // The reader takes a NUL byte for the end: the line must be read to its
    // last byte.
    if (parsed.IsError() || stream.Tell() != std::size_t(line.size()) || !handler.complete())
        return std::nullopt;
    return handler.take();
}

}  // namespace zv::cli
