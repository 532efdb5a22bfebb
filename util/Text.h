#pragma once

#include <QString>
#include <QStringView>
#include <optional>
#include <vector>

// Text rules shared by every subsystem. Strings are UTF-16; lengths and
// positions count UTF-16 code units; a line break in editor text is CR LF.
namespace zv {

// Removes leading and trailing U+0020 only: tabs and full-width spaces stay.
QString trimSpaces(QStringView text);
// The same without a copy: a view into `text`.
QStringView spacesTrimmed(QStringView text);

// Every line break (CR LF, lone LF, lone CR) becomes CR LF, the form in which
// the editors hand out their text.
QString withCrLfBreaks(QString text);

// Every CR LF becomes the one unit `lineBreak` (LF or CR), in place: the
// text only shrinks. Lone CRs and LFs stay as they are.
QString withCrLfAs(QString text, char16_t lineBreak);

// The first unit from `from` on that is CR or below (a line break or a
// control character), or `end`: what a search for line breaks passes over
// at a stroke, as nearly every unit of a text is above CR.
const char16_t* nextUnitUpToCr(const char16_t* from, const char16_t* end);
// The last unit before `end` that is CR or below, or nullptr.
const char16_t* lastUnitUpToCr(const char16_t* begin, const char16_t* end);

// Calls `visit(at, size)` for each line break of `text` in order: a CR LF
// (size 2), or a lone CR or LF (size 1).
template <typename Visit>
void forEachLineBreak(QStringView text, Visit&& visit) {
    const char16_t* const begin = text.utf16();
    const char16_t* const end = begin + text.size();
    for (const char16_t* p = nextUnitUpToCr(begin, end); p < end; p = nextUnitUpToCr(p + 1, end)) {
        if (*p != u'\r' && *p != u'\n')
            continue;
        const bool pair = *p == u'\r' && p + 1 < end && p[1] == u'\n';
        visit(qsizetype(p - begin), qsizetype(pair ? 2 : 1));
        p += pair ? 1 : 0;
    }
}

// Whether the text holds a NUL, which no text file or article may.
bool containsNul(QStringView text);

// The numeric value of a whole text such as a stored id ("1", " 1 ", "1.0"),
// or nothing when the text, trimmed, is not one number.
std::optional<double> numberValue(QStringView text);

// The number at the start of a text, the way a frequency field is read:
// leading spaces and tabs are skipped, then an optional sign, digits, an
// optional point with digits and an optional exponent are read, up to the
// first other character. A text without such a number reads as 0; a number
// beyond the range of a double reads as the largest double of its sign.
double leadingNumber(QStringView text);

// The pieces joined into one text, allocated once.
QString concatenated(const std::vector<QString>& pieces);
// The same, letting go of each piece once it is copied and handing freed
// memory back to the system as the join goes, so that a long text is not
// held in its pieces and joined at once.
QString concatenatedReleasing(std::vector<QString>& pieces);

// A double in general decimal form with at most 15 significant digits and a
// point as decimal separator: 20 -> "20", 2.5 -> "2.5".
QString generalNumberText(double value);

// Whether a character takes two columns in a Chinese terminal and is set in
// Chinese type: East Asian wide or fullwidth in Unicode's table (ICU), and
// the quotation marks, dash and ellipsis that Chinese text writes with them.
bool isWideCharacter(char32_t c);
// The columns a text takes in a Chinese terminal.
qsizetype displayWidth(QStringView text);

}  // namespace zv
