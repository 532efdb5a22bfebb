#include "util/Text.h"

#include <unicode/uchar.h>
#include <QLocale>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <bit>
#include <cstring>
#include <limits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zv {

QString trimSpaces(QStringView text) {
    return spacesTrimmed(text).toString();
}

QStringView spacesTrimmed(QStringView text) {
    while (!text.isEmpty() && text.front() == u' ')
        text = text.sliced(1);
    while (!text.isEmpty() && text.back() == u' ')
        text.chop(1);
    return text;
}

namespace {

// The line breaks that are a lone CR or a lone LF.
qsizetype loneBreaks(QStringView text) {
    qsizetype count = 0;
    forEachLineBreak(text, [&count](qsizetype, qsizetype size) { count += size == 1 ? 1 : 0; });
    return count;
}

}  // namespace

const char16_t* nextUnitUpToCr(const char16_t* from, const char16_t* end) {
#if defined(__SSE2__)
    // Eight units at a time: a unit minus CR, saturated at zero, is zero
    // where the unit is CR or below.
    const __m128i cr = _mm_set1_epi16(u'\r');
    const __m128i zero = _mm_setzero_si128();
    for (; end - from >= 8; from += 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        const int atMostCr = _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_subs_epu16(units, cr), zero));
        if (atMostCr != 0)
            return from + std::countr_zero(unsigned(atMostCr)) / 2;
    }
#endif
    while (from<end&& * from> u'\r')
        ++from;
    return from;
}

const char16_t* lastUnitUpToCr(const char16_t* begin, const char16_t* end) {
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi16(u'\r');
    const __m128i zero = _mm_setzero_si128();
    for (; end - begin >= 8; end -= 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(end - 8));
        const int atMostCr = _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_subs_epu16(units, cr), zero));
        if (atMostCr != 0)
            return end - 8 + (31 - std::countl_zero(unsigned(atMostCr))) / 2;
    }
#endif
    while (end > begin)
        if (*--end <= u'\r')
            return end;
    return nullptr;
}

// NUL is below CR, which the search passes over whole units at a stroke.
bool containsNul(QStringView text) {
    const char16_t* const end = text.utf16() + text.size();
    for (const char16_t* p = nextUnitUpToCr(text.utf16(), end); p < end;
         p = nextUnitUpToCr(p + 1, end))
        if (*p == 0)
            return true;
    return false;
}

QString withCrLfBreaks(QString text) {
    const qsizetype lone = loneBreaks(text);
    if (lone == 0)
        return text;  // no copy of a long text that is already in form
    // Widened in place, filled from the back: a long text is not held twice.
    qsizetype from = text.size();
    qsizetype to = from + lone;
    text.reserve(to);  // exactly: a plain resize would leave room to grow
    text.resize(to);
    char16_t* const units = reinterpret_cast<char16_t*>(text.data());
    while (from > 0) {
        // The run after the last unit that may be a break moves whole.
        const char16_t* const mark = lastUnitUpToCr(units, units + from);
        const qsizetype at = mark ? mark - units : -1;
        const qsizetype run = from - (at + 1);
        to -= run;
        std::memmove(units + to, units + at + 1, std::size_t(run) * sizeof(char16_t));
        if (at < 0)
            break;
        from = at;
        const char16_t c = units[at];
        if (c == u'\n' || c == u'\r') {
            if (c == u'\n' && at > 0 && units[at - 1] == u'\r')
                --from;
            units[--to] = u'\n';
            units[--to] = u'\r';
        } else {
            units[--to] = c;
        }
    }
    return text;
}

QString withCrLfAs(QString text, char16_t lineBreak) {
    const QStringView view = text;
    const char16_t* const begin = view.utf16();
    const char16_t* const end = begin + view.size();
    const char16_t* p = nextUnitUpToCr(begin, end);
    while (p < end && !(*p == u'\r' && p + 1 < end && p[1] == u'\n'))
        p = nextUnitUpToCr(p + 1, end);
    if (p == end)
        return text;  // no CR LF: untouched, unshared
    const qsizetype first = p - begin;
    char16_t* const units = reinterpret_cast<char16_t*>(text.data());  // detached here
    qsizetype write = first;
    qsizetype read = first;
    const qsizetype size = text.size();
    while (read < size) {
        if (units[read] == u'\r' && read + 1 < size && units[read + 1] == u'\n') {
            units[write++] = lineBreak;
            read += 2;
            continue;
        }
        const char16_t* const next = nextUnitUpToCr(units + read + 1, units + size);
        const qsizetype run = next - (units + read);
        std::memmove(units + write, units + read, std::size_t(run) * sizeof(char16_t));
        write += run;
        read += run;
    }
    text.truncate(write);
    return text;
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

// Roughly the power of ten of a number text: the count of digits before the
// point from its first significant digit, plus the exponent; 0 or less for a
// number below 1, and for zero.
long long decimalExponent(QStringView number) {
    qsizetype e = number.indexOf(u'e', 0, Qt::CaseInsensitive);
    const QStringView mantissa = e < 0 ? number : number.left(e);
    long long exponent = 0;
    if (e >= 0) {
        bool ok = false;
        exponent = number.mid(e + 1).toLongLong(&ok);
        if (!ok)  // an exponent beyond even this: its sign decides
            exponent = number.mid(e + 1).startsWith(u'-') ? -(1LL << 62) : (1LL << 62);
    }
    const qsizetype point = mantissa.indexOf(u'.');
    const QStringView whole = point < 0 ? mantissa : mantissa.left(point);
    const QStringView fraction = point < 0 ? QStringView() : mantissa.mid(point + 1);
    for (qsizetype i = 0; i < whole.size(); ++i)
        if (whole[i] >= u'1' && whole[i] <= u'9')
            return (whole.size() - i) + exponent;
    for (qsizetype i = 0; i < fraction.size(); ++i)
        if (fraction[i] >= u'1' && fraction[i] <= u'9')
            return -i + exponent;
    return std::numeric_limits<long long>::min();  // zero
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
    // Out of range: too large clamps to the largest double, too small is 0.
    if (decimalExponent(number) <= 0)
        return 0;
    return number.startsWith(u'-') ? -std::numeric_limits<double>::max()
                                   : std::numeric_limits<double>::max();
}

QString concatenated(const std::vector<QString>& pieces) {
    qsizetype size = 0;
    for (const QString& piece : pieces)
        size += piece.size();
    QString out;
    out.reserve(size);
    for (const QString& piece : pieces)
        out += piece;
    return out;
}

QString concatenatedReleasing(std::vector<QString>& pieces) {
    // Small pieces freed stay in the allocator's lists, resident, until the
    // pages they fill are handed back.
    constexpr qsizetype kReleaseEvery = 4 * 1024 * 1024;
    qsizetype size = 0;
    for (const QString& piece : pieces)
        size += piece.size();
    QString out;
    out.reserve(size);
    // What the caller let go before is handed back first, for a long text
    // only: a trim walks the allocator's arenas and interrupts every thread
    // of the process, far more than a short text's pieces are worth.
    qsizetype freed = size >= kReleaseEvery ? kReleaseEvery : 0;
    for (QString& piece : pieces) {
        if (freed >= kReleaseEvery) {
#ifdef __GLIBC__
            ::malloc_trim(0);
#endif
            freed = 0;
        }
        out += piece;
        freed += piece.size();
        piece = QString();
    }
    return out;
}

QString generalNumberText(double value) {
    return QString::number(value, 'g', 15);
}

bool isWideCharacter(char32_t c) {
    switch (c) {
        case 0x2014:  // —
        case 0x2018:  // ‘
        case 0x2019:  // ’
        case 0x201C:  // “
        case 0x201D:  // ”
        case 0x2026:  // …
            return true;
        default:
            break;
    }
    const auto width = u_getIntPropertyValue(UChar32(c), UCHAR_EAST_ASIAN_WIDTH);
    return width == U_EA_WIDE || width == U_EA_FULLWIDTH;
}

qsizetype displayWidth(QStringView text) {
    qsizetype width = 0;
    for (const char32_t c : text.toUcs4())
        width += isWideCharacter(c) ? 2 : 1;
    return width;
}

}  // namespace zv
