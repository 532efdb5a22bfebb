/*
 * Turns a request body into an ArticleRequest or an article text, and turns an answer's text back
 * into bytes in the client's charset. articleFromJson checks the whole object, then hands each key
 * to readField, which tries the boolean switches before the other fields. Forms go through
 * charsetOf, articleFromForm and fieldText; fieldText retries with 0x80 bytes rewritten when a GBK
 * client's bytes fail to decode. encodeAnswer works the other way and checks a GBK answer by
 * reading it back through fieldText. Each refusal is a RequestError carrying an HTTP status: 415
 * for an unknown charset, 400 otherwise.
 */
#include "service/RequestBody.h"

#include "util/Text.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <array>
#include <cmath>

namespace zv::service {

namespace {

RequestError badRequest(const QString& message) {
    return RequestError(400, message);
}

QString fieldName(const QString& key) {
    return QStringLiteral("字段 \"") + key + u'"';
}

// Maps JSON names to ArticleRequest members through pointers to member, so "stripHtml": true sets
// stripTags. It returns false only when the key names no switch, letting readField go on. A switch
// key with a non-boolean value throws instead of falling through.
bool readSwitch(const QString& key, const QJsonValue& value, ArticleRequest& into) {
    static const std::array<std::pair<const char16_t*, std::optional<bool> ArticleRequest::*>, 4>
        switches{{{u"stripHtml", &ArticleRequest::stripTags},
                  {u"perClause", &ArticleRequest::perClause},
                  {u"keywords", &ArticleRequest::insertKeywords},
                  {u"wordAware", &ArticleRequest::wordAware}}};
    for (const auto& [name, field] : switches) {
        if (key != QStringView(name))
            continue;
        if (!value.isBool())
            throw badRequest(fieldName(key) + QStringLiteral(" 须为 true 或 false。"));
        into.*field = value.toBool();
        return true;
    }
    return false;
}

// A seed is a whole number a double holds exactly, as JSON numbers are read.
std::uint64_t seedOf(const QJsonValue& value) {
    constexpr double kLargest = 9007199254740992.0;  // 2^53
    // A non-number already fails isDouble. The floor test refuses 1.5, and 2^53 itself is still
    // accepted.
    const double number = value.toDouble(-1);
    if (!value.isDouble() || number < 0 || number > kLargest || std::floor(number) != number)
        throw badRequest(QStringLiteral("字段 \"seed\" 须为 0 到 2^53 之间的整数。"));
    return std::uint64_t(number);
}

void readField(const QString& key, const QJsonValue& value, ArticleRequest& into) {
    if (readSwitch(key, value, into))
        return;
    if (key == u"text") {
        if (!value.isString())
            throw badRequest(QStringLiteral("字段 \"text\" 须为字符串。"));
        into.text = value.toString();
        // As the command line refuses such an article read from a file.
        if (containsNul(into.text))
            throw badRequest(QStringLiteral("字段 \"text\" 含有空字符（NUL），不是文本。"));
        if (!into.text.isValidUtf16())
            throw badRequest(
                QStringLiteral("字段 \"text\" 含有不成对的 UTF-16 代理项（\\ud800 之类），"
                               "不是完整的文字。"));
    } else if (key == u"view") {
        // Comparing with the two string values refuses non-strings and other strings in one test,
        // so toString() below can only be "text" or "html".
        if (value != QJsonValue(QStringLiteral("text")) &&
            value != QJsonValue(QStringLiteral("html")))
            throw badRequest(QStringLiteral("字段 \"view\" 只能是 \"text\" 或 \"html\"。"));
        into.htmlView = value.toString() == u"html";
    } else if (key == u"seed") {
        into.seed = seedOf(value);
    } else if (key == u"spans") {
        if (!value.isBool())
            throw badRequest(QStringLiteral("字段 \"spans\" 须为 true 或 false。"));
        into.spans = value.toBool();
    } else if (key == u"id") {
        // Kept as a QJsonValue so that a number, a string or null is echoed back in its own type.
        if (!value.isString() && !value.isDouble() && !value.isNull())
            throw badRequest(QStringLiteral("字段 \"id\" 须为字符串、数字或 null。"));
        into.id = value;
    } else {
        // Refusing unknown keys means a misspelt option is reported rather than silently ignored.
        throw badRequest(
            QStringLiteral("不认识的字段 \"%1\"；可用的字段：text、stripHtml、perClause、"
                           "keywords、wordAware、view、seed、spans、id。")
                .arg(key));
    }
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// Only s is lowered, so the prefix must already be lowercase; every caller passes a lowercase
// literal.
bool startsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i])
            return false;
    return true;
}

// The media type of a Content-Type, without its parameters.
std::string_view mediaType(std::string_view contentType) {
    // With no ';', find gives npos and substr keeps the whole header.
    return trimmed(contentType.substr(0, contentType.find(';')));
}

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// One name or value of a URL-encoded form, its escapes undone.
QByteArray formDecoded(QByteArrayView part) {
    QByteArray out;
    out.reserve(part.size());
    for (qsizetype i = 0; i < part.size(); ++i) {
        const char c = part[i];
        if (c == '+') {
            out += ' ';
        } else if (c != '%') {
            out += c;
        } else {
            // The high digit is read only when two bytes follow the '%', and the low one only when
            // the high one was valid. Any broken escape therefore ends with low < 0: "%4" at the
            // end and "%zz" both throw, and the message gives the 1-based offset of the '%'.
            const int high = i + 2 < part.size() ? hexValue(part[i + 1]) : -1;
            const int low = high >= 0 ? hexValue(part[i + 2]) : -1;
            if (low < 0)
                throw badRequest(
                    QStringLiteral("表单中有残缺的 % 转义（第 %1 个字节处）。").arg(i + 1));
            // For example, "%41" gives 4*16+1 = 65, 'A', and i skips both digits.
            out += char(high * 16 + low);
            i += 2;
        }
    }
    return out;
}

}  // namespace

ArticleRequest articleFromJson(const QByteArray& body) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    // offset is 0-based, hence the +1 in both messages.
    if (error.error != QJsonParseError::NoError)
        // Qt's own description of the error is English: the place says enough.
        throw badRequest(error.error == QJsonParseError::IllegalUTF8String
                             ? QStringLiteral("请求体不是有效的 UTF-8 文本（第 %1 个字节处）。"
                                              "JSON 须用 UTF-8。")
                                   .arg(error.offset + 1)
                             : QStringLiteral("请求体不是有效的 JSON（第 %1 个字节处）。")
                                   .arg(error.offset + 1));
    if (!document.isObject())
        throw badRequest(QStringLiteral("请求体须为一个 JSON 对象，例如 {\"text\": \"文章\"}。"));
    const QJsonObject object = document.object();
    // Checked before the fields so that a body without text gets its own message rather than an
    // empty article.
    if (!object.contains(QStringLiteral("text")))
        throw badRequest(QStringLiteral("请求中没有字段 \"text\"（要改写的文章）。"));
    ArticleRequest request;
    // The first bad field throws, and the partly filled request is never returned.
    for (auto it = object.begin(); it != object.end(); ++it)
        readField(it.key(), it.value(), request);
    return request;
}

Charset charsetOf(std::string_view contentType, Charset otherwise) {
    std::string_view rest = contentType;
    // Every ';'-separated part is tried, the media type too, which never starts with charset=, and
    // the first charset parameter decides. For "text/plain; Charset=\"GBK\"", the quotes are
    // stripped and the label becomes "gbk", giving {Gb18030, true}. A UTF-8 label returns the
    // default Charset even when `otherwise` was GBK.
    while (!rest.empty()) {
        const std::size_t end = rest.find(';');
        const std::string_view parameter = trimmed(rest.substr(0, end));
        // After the last part, rest becomes empty and the loop ends.
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (!startsWithNoCase(parameter, "charset="))
            continue;
        std::string_view name = trimmed(parameter.substr(8));
        if (name.size() >= 2 && name.front() == '"' && name.back() == '"')
            name = name.substr(1, name.size() - 2);
        const QString label = QString::fromLatin1(name.data(), qsizetype(name.size())).toLower();
        if (label == u"utf-8" || label == u"utf8")
            return {};
        if (label == u"gbk" || label == u"gb2312" || label == u"cp936")
            return {TextEncoding::Gb18030, true};
        if (label == u"gb18030")
            return {TextEncoding::Gb18030, false};
        throw RequestError(
            415, QStringLiteral("不支持的字符集 \"%1\"；请用 UTF-8、GBK 或 GB18030。").arg(label));
    }
    return otherwise;
}

bool isJsonOrUntyped(std::string_view contentType) {
    const std::string_view type = mediaType(contentType);
    // "json" anywhere in the media type counts, e.g. application/ld+json. A header holding only
    // parameters, or none at all, is read as JSON too.
    for (std::size_t at = 0; at + 4 <= type.size(); ++at)
        if (startsWithNoCase(type.substr(at), "json"))
            return true;
    return type.empty();
}

bool isUrlEncodedForm(std::string_view contentType) {
    const std::string_view type = mediaType(contentType);
    // The size test turns the prefix check into an exact, case-insensitive match; 33 is the length
    // of the literal, as 19 is below.
    return type.size() == 33 && startsWithNoCase(type, "application/x-www-form-urlencoded");
}

bool isMultipartForm(std::string_view contentType) {
    const std::string_view type = mediaType(contentType);
    return type.size() == 19 && startsWithNoCase(type, "multipart/form-data");
}

QString articleFromForm(const QByteArray& body, const Charset& charset) {
    std::optional<QByteArray> text;
    std::optional<QByteArray> content;
    const QByteArrayView all(body);
    // Using <= lets an empty body or a trailing '&' yield one empty pair; start then passes size
    // and the loop ends.
    for (qsizetype start = 0; start <= all.size();) {
        qsizetype end = all.indexOf('&', start);
        if (end < 0)
            end = all.size();
        const QByteArrayView pair = all.sliced(start, end - start);
        start = end + 1;
        const qsizetype equals = pair.indexOf('=');
        // Names are decoded before comparing, so "te%78t" matches text. Only the first text and
        // the first content are kept, but every pair is decoded, so a broken escape anywhere
        // throws. A pair without '=' gives an empty value.
        const QByteArray name = formDecoded(equals < 0 ? pair : pair.first(equals));
        if (name == "text" && !text)
            text = formDecoded(equals < 0 ? QByteArrayView() : pair.sliced(equals + 1));
        else if (name == "content" && !content)
            content = formDecoded(equals < 0 ? QByteArrayView() : pair.sliced(equals + 1));
    }
    if (!text && !content)
        throw badRequest(QStringLiteral("表单中没有字段 text 或 content（要改写的文章）。"));
    // text wins over content even when content came first. Only the chosen value is decoded in the
    // charset; names are compared as raw bytes.
    return fieldText(text ? *text : *content, charset);
}

namespace {

// Windows' code page 936 and browsers write the euro sign in GBK as the
// single byte 0x80, which GB18030 lacks: it writes A2 E3. Only a 0x80 where
// a character begins is one; inside a character it is a trail byte.
QByteArray withGb18030EuroSigns(const QByteArray& bytes) {
    QByteArray out;
    out.reserve(bytes.size() + 8);
    for (qsizetype i = 0; i < bytes.size();) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        if (lead == 0x80) {
            out += "\xA2\xE3";
            ++i;
            continue;
        }
        qsizetype length = 1;
        // A lead byte 0x81–0xFE followed by 0x30–0x39 starts a four-byte character, otherwise a
        // two-byte one. So 81 80 is copied whole as one character, while a lone 80 becomes A2 E3.
        if (lead >= 0x81 && lead <= 0xFE && i + 1 < bytes.size()) {
            const auto second = static_cast<unsigned char>(bytes[i + 1]);
            length = second >= 0x30 && second <= 0x39 ? 4 : 2;
        }
        // A character cut off at the end is copied as far as it goes, leaving the decoder to
        // refuse it.
        length = std::min(length, bytes.size() - i);
        out.append(bytes.constData() + i, length);
        i += length;
    }
    return out;
}

bool readsBackAs(const QByteArray& bytes, const Charset& charset, const QString& text) {
    try {
        return fieldText(bytes, charset) == text;
    } catch (const RequestError&) {
        // Any decoding refusal counts as not reading back, so encodeAnswer falls back to GB18030.
        return false;
    }
}

}  // namespace

QString fieldText(const QByteArray& bytes, const Charset& charset) {
    try {
        return decodeText(bytes, charset.encoding).text;
    } catch (const NotTextError& e) {
        // The retry is made only for a GBK client whose bytes hold 0x80. If it fails too, the
        // error reports the reason from the first attempt.
        if (charset.gbk && bytes.contains('\x80')) {
            try {
                return decodeText(withGb18030EuroSigns(bytes), charset.encoding).text;
            } catch (const NotTextError&) {
                // Said as the bytes came: where they are not GBK.
            }
        }
        throw badRequest(
            QStringLiteral("文章不是有效的 %1 文字：%2")
                .arg(charset.gbk ? QStringLiteral("GBK") : encodingName(charset.encoding),
                     e.reason()));
    }
}

EncodedAnswer encodeAnswer(const QString& text, const Charset& charset) {
    // UTF-8 clients get UTF-8 at once, and a client that named GB18030 goes straight to the last
    // line.
    if (charset.encoding == TextEncoding::Utf8)
        return {encodeText(text, TextEncoding::Utf8), "UTF-8"};
    // An empty list from unencodable means every character has a GBK form.
    if (charset.gbk && unencodable(text, TextEncoding::Gbk).isEmpty()) {
        // Code page 936 writes a few private-use characters with the bytes
        // GB18030 gives to others: such an answer would not read back as
        // the text, by the service or a browser, so it goes as GB18030.
        QByteArray gbk = encodeText(text, TextEncoding::Gbk);
        if (readsBackAs(gbk, charset, text))
            return {std::move(gbk), "GBK"};
    }
    return {encodeText(text, TextEncoding::Gb18030), "GB18030"};
}

}  // namespace zv::service
