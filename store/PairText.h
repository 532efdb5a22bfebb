#pragma once

#include <QString>
#include <QStringView>
#include <array>
#include <optional>
#include <vector>

// Word pairs as lines of text, in the forms word libraries circulate in:
//
//   原词→替换词   原词<TAB>替换词   原词,替换词   原词=替换词   原词 替换词
//
// A line is cut at the first separator of its form, so a replacement may
// hold the separator and a word may not.
namespace zv::store {

enum class PairForm { Arrow, Tab, Comma, Equals, Space };

inline constexpr PairForm kPairForms[] = {PairForm::Arrow, PairForm::Tab, PairForm::Comma,
                                          PairForm::Equals, PairForm::Space};

QChar separatorOf(PairForm form);
// How the form is named for the user: "原词→替换词" and so on.
QString formLabel(PairForm form);
// The form a command-line name stands for: "arrow" or "→", "tab", "comma"
// or ",", "equals" or "=", "space" or " ".
std::optional<PairForm> pairFormNamed(QStringView name);

// How many lines of a text hold the separator of each form, in the order of
// kPairForms.
using SeparatorCounts = std::array<qsizetype, std::size(kPairForms)>;
SeparatorCounts separatorCounts(QStringView text);
// The form of a text's lines: of the separators, the one found in the most
// lines (the earlier of the list above on a tie); arrows when there are none.
PairForm detectPairForm(const SeparatorCounts& counts);
inline PairForm detectPairForm(QStringView text) {
    return detectPairForm(separatorCounts(text));
}
// The lines that hold the form's separator, as counted.
qsizetype linesHolding(const SeparatorCounts& counts, PairForm form);

// Why a line of a word list is no pair. The last is found in decoding, not
// by readPairLine: the line's UTF-16 is not whole.
enum class LineProblem : quint8 { NoSeparator, EmptyWord, EmptyReplacement, NotWholeUtf16 };

// What is wrong, in the user's language.
QString lineProblemText(LineProblem problem, PairForm form);

struct PairLine {
    enum class Kind { Pair, Blank, Bad };
    Kind kind = Kind::Blank;
    QStringView word;                                // trimmed of spaces, as the add dialog trims
    QStringView replacement;                         // trimmed of spaces
    LineProblem problem = LineProblem::NoSeparator;  // for a bad line
};

// One line read in a form: blank, a pair, or a bad line (no separator, or an
// empty word or replacement once trimmed). The pair's views are into `line`.
PairLine readPairLine(QStringView line, PairForm form);

// The lines of a text, cut at CR LF, lone CR and lone LF.
std::vector<QStringView> linesOf(QStringView text);

// The same lines one after another, for a text with too many lines to list.
class LineCursor {
public:
    explicit LineCursor(QStringView text) : text_(text) {}
    // The next line, or nothing after the last.
    std::optional<QStringView> next();

private:
    QStringView text_;
    qsizetype next_ = 0;
};

// The line of `text` that begins at `start`.
QStringView lineFrom(QStringView text, qsizetype start);

// Why a pair cannot be written as a line in any form so that reading it
// back gives the same pair, or nothing when it can: a value without text
// (NULL or empty), with a line break, with spaces at either end (reading
// trims them) or starting with U+FEFF (read as a byte order mark).
std::optional<QString> unwritableInAnyForm(const std::optional<QString>& word,
                                           const std::optional<QString>& replacement);
// Why a word cannot be written in this form: it holds the separator.
std::optional<QString> unwritableInForm(const QString& word, PairForm form);

QString pairLine(const QString& word, const QString& replacement, PairForm form);

}  // namespace zv::store
