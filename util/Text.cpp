#include "util/Text.h"

#include <QLocale>
#include <limits>

namespace zv {

QString trimSpaces(QStringView text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin] == u' ')
        ++begin;
    while (end > begin && text[end - 1] == u' ')
        --end;
    return text.mid(begin, end - begin).toString();
}

QString withCrLfBreaks(QStringView text) {
    QString out;
    out.reserve(text.size() + text.size() / 16);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\r') {
            out += u"\r\n";
            if (i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
        } else if (c == u'\n') {
            out += u"\r\n";
        } else {
            out += c;
        }
    }
    return out;
}

std::optional<double> numberValue(QStringView text) {
    const QString trimmed = trimSpaces(text);
    // Only spaces are trimmed; QLocale would also skip tabs and line breaks.
    if (trimmed.isEmpty() || trimmed.front().isSpace() || trimmed.back().isSpace())
        return std::nullopt;
    bool ok = false;
    const double value = QLocale::c().toDouble(trimmed, &ok);
    if (!ok)
        return std::nullopt;
    return value;
}

namespace {

qsizetype skipDigits(QStringView text, qsizetype i) {
    while (i < text.size() && text[i] >= u'0' && text[i] <= u'9')
        ++i;
    return i;
}

// The length of the number at `start`, or 0 when there is none.
qsizetype numberLength(QStringView text, qsizetype start) {
    qsizetype i = start;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    const qsizetype intEnd = skipDigits(text, i);
    qsizetype end = intEnd;
    if (end < text.size() && text[end] == u'.')
        end = skipDigits(text, end + 1);
    if (end - i == 0 || (intEnd == i && end == intEnd + 1))
        return 0;  // no digit at all
    if (end < text.size() && (text[end] == u'e' || text[end] == u'E')) {
        qsizetype e = end + 1;
        if (e < text.size() && (text[e] == u'+' || text[e] == u'-'))
            ++e;
        const qsizetype expEnd = skipDigits(text, e);
        if (expEnd > e)
            end = expEnd;
    }
    return end - start;
}

}  // namespace

double leadingNumber(QStringView text) {
    qsizetype start = 0;
    while (start < text.size() && (text[start] == u' ' || text[start] == u'\t'))
        ++start;
    const qsizetype length = numberLength(text, start);
    if (length == 0)
        return 0;
    QString number = text.mid(start, length).toString();
    if (number.endsWith(u'.'))
        number.chop(1);
    bool ok = false;
    const double value = QLocale::c().toDouble(number, &ok);
    if (ok)
        return value;
    // Out of range: toDouble gives up, the sign and size are still known.
    const bool negative = number.startsWith(u'-');
    const bool tiny = number.contains(u"e-", Qt::CaseInsensitive);
    if (tiny)
        return 0;
    return negative ? -std::numeric_limits<double>::max() : std::numeric_limits<double>::max();
}

QString generalNumberText(double value) {
    return QString::number(value, 'g', 15);
}

}  // namespace zv
