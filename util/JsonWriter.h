#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonValue>
#include <QLatin1StringView>
#include <QStringView>

namespace zv {

// Compact JSON written straight into bytes, byte for byte as
// QJsonDocument::toJson(Compact) writes the same values: strings escaped as
// Qt escapes them (", \, control characters, lone surrogates as \u with
// lower-case digits, everything else as UTF-8), numbers as Qt formats them.
// Qt builds a tree of values first and writes whole documents only; a record
// of a stream is written many thousand times a second, so its bytes are
// written in one go. Keys are written in the order given: a caller that must
// match a QJsonObject gives them sorted.
class JsonWriter {
public:
    explicit JsonWriter(QByteArray& out) : out_(out) {}

    void beginObject();
    void endObject();
    void beginArray();
    void endArray();
    void key(QLatin1StringView name);

    void value(QStringView text);
    // The text with each CR LF written as LF: one pass instead of a copy
    // with LF breaks first.
    void valueWithLfBreaks(QStringView text);
    void value(qint64 number);
    void value(double number);
    // Text already in UTF-8, valid and without encoded surrogates (as a
    // strict JSON reader hands out its strings).
    void utf8Value(QByteArrayView text);
    template <typename Value>
    void field(QLatin1StringView name, const Value& v) {
        key(name);
        value(v);
    }
    // A value already written as JSON.
    void rawValue(QByteArrayView json);

private:
    void separate();
    void appendString(QStringView text, bool crLfAsLf);
    void appendString(QByteArrayView utf8);

    QByteArray& out_;
    bool first_ = true;
    bool afterKey_ = false;
};

// One value as compact JSON, by Qt's own writer: for values read by Qt's
// parser, whose numbers may be any double.
QByteArray compactJson(const QJsonValue& value);

}  // namespace zv
