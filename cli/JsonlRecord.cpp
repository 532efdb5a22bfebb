#include "cli/JsonlRecord.h"

#include "util/JsonWriter.h"

// Strings are copied sixteen bytes at a time (SSE2 is in every x86-64).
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

// The reader copies strings unchecked (its own check goes a byte at a
// time); each is checked as UTF-8 by Qt's own rules instead. An escaped half of a surrogate pair,
// which Qt keeps as it is, comes out of the reader as an encoded surrogate and fails the check.
bool validUtf8(const char* text, std::size_t size) {
    return QByteArrayView(text, qsizetype(size)).isValidUtf8();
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
        if (!validUtf8(text, size))
            return false;
        if (topField() == Field::Text) {
            record_.text = QString::fromUtf8(text, size);
            return true;
        }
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
        if (!validUtf8(text, size))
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
    constexpr unsigned kFlags =
        rapidjson::kParseNumbersAsStringsFlag | rapidjson::kParseIterativeFlag;
    // No string is longer than the line: the reader's stack is made once.
    rapidjson::Reader reader(nullptr, std::size_t(line.size()) + 1);
    rapidjson::StringStream stream(line.constData());
    RecordHandler handler;
    const rapidjson::ParseResult parsed = reader.Parse<kFlags>(stream, handler);
    // The reader takes a NUL byte for the end (QByteArray ends with one): the
    // line must be read to its last byte.
    if (parsed.IsError() || stream.Tell() != std::size_t(line.size()) || !handler.complete())
        return std::nullopt;
    return handler.take();
}

}  // namespace zv::cli
