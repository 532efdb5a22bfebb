#pragma once

#include "util/TextCodec.h"

#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string_view>

// What a request to the local rewrite service asks for, read from its body:
// a JSON object, or a form as web collectors post it. Nothing here knows
// HTTP beyond the Content-Type header, so that the fuzzer reads bodies
// without a server.
namespace zv::service {

// A request the service refuses: the HTTP status and the reason, in Chinese,
// for the caller.
class RequestError : public std::runtime_error {
public:
    RequestError(int status, QString message)
        : std::runtime_error("request refused"), status_(status), message_(std::move(message)) {}
    int status() const { return status_; }
    const QString& message() const { return message_; }

private:
    int status_;
    QString message_;
};

// One article and the options the request sets; an option left unset takes
// the service's own, then the stored one.
struct ArticleRequest {
    QString text;  // as sent, line breaks untouched
    std::optional<bool> stripTags;
    std::optional<bool> perClause;
    std::optional<bool> insertKeywords;
    std::optional<bool> wordAware;
    std::optional<bool> htmlView;
    std::optional<std::uint64_t> seed;
    bool spans = false;
    QJsonValue id = QJsonValue::Undefined;  // echoed back as given
};

// A JSON body: {"text": …, "stripHtml", "perClause", "keywords", "wordAware",
// "view": "text"|"html", "seed", "spans", "id"}. Throws RequestError (400)
// for anything but such an object: not JSON, another type, a field of the
// wrong type, an unknown field, text that is not whole UTF-16.
ArticleRequest articleFromJson(const QByteArray& body);

// The charset a Content-Type names ("…; charset=GBK"), `otherwise` (UTF-8
// unless told) when it names none. GBK and GB2312 are read as the GB18030 that holds them. Throws
// RequestError (415) for any other charset.
struct Charset {
    TextEncoding encoding = TextEncoding::Utf8;  // how the bytes are read
    bool gbk = false;  // the client named GBK or GB2312: answered in GBK where it holds the text
};
Charset charsetOf(std::string_view contentType, Charset otherwise = {});

// Whether a Content-Type is that of a form: URL-encoded or multipart.
bool isUrlEncodedForm(std::string_view contentType);
// Whether a body is to be read as JSON: its media type names JSON (any
// case: application/json, text/json, …), or there is none.
bool isJsonOrUntyped(std::string_view contentType);
bool isMultipartForm(std::string_view contentType);

// The article of a URL-encoded form: the field `text`, else `content`,
// decoded from the charset. Throws RequestError (400) when neither is there,
// an escape is broken, or the bytes are not valid in the charset.
QString articleFromForm(const QByteArray& body, const Charset& charset);

// A form field's bytes as text in the charset; for a client that named GBK,
// the euro sign also as code page 936 writes it (0x80). Throws
// RequestError (400) when they are not valid in it.
QString fieldText(const QByteArray& bytes, const Charset& charset);

// An answer's text in the client's charset: the bytes, and the charset to
// name in the Content-Type. A GBK client whose answer holds a character
// GBK lacks, or one GBK writes with the bytes of another GB18030 character,
// gets GB18030, named so.
struct EncodedAnswer {
    QByteArray bytes;
    QByteArray charset;
};
EncodedAnswer encodeAnswer(const QString& text, const Charset& charset);

}  // namespace zv::service
