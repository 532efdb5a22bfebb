/*
 * Turns word pairs into lines of text and back in five separator forms. A text's form is guessed
 * by feeding separatorCounts to detectPairForm, its lines come from linesOf or LineCursor, and
 * readPairLine makes each line a pair or a reason it is not one. Before pairLine joins a pair,
 * unwritableInAnyForm and unwritableInForm tell whether it would read back unchanged.
 */
#include "store/PairText.h"

#include "util/Text.h"

#include <algorithm>
#include <array>

namespace zv::store {

QChar separatorOf(PairForm form) {
    switch (form) {
        case PairForm::Arrow:
            return QChar(0x2192);
        case PairForm::Tab:
            return u'\t';
        case PairForm::Comma:
            return u',';
        case PairForm::Equals:
            return u'=';
        case PairForm::Space:
            return u' ';
    }
    return QChar(0x2192);
}

QString formLabel(PairForm form) {
    switch (form) {
        case PairForm::Arrow:
            return QStringLiteral("原词→替换词");
        case PairForm::Tab:
            return QStringLiteral("原词<Tab>替换词");
        case PairForm::Comma:
            return QStringLiteral("原词,替换词");
        case PairForm::Equals:
            return QStringLiteral("原词=替换词");
        case PairForm::Space:
            return QStringLiteral("原词 替换词");
    }
    return {};
}

std::optional<PairForm> pairFormNamed(QStringView name) {
    static const std::array<std::pair<const char16_t*, PairForm>, 10> names{{
        {u"arrow", PairForm::Arrow},
        {u"\u2192", PairForm::Arrow},
        {u"tab", PairForm::Tab},
        {u"\t", PairForm::Tab},
        {u"comma", PairForm::Comma},
        {u",", PairForm::Comma},
        {u"equals", PairForm::Equals},
        {u"=", PairForm::Equals},
        {u"space", PairForm::Space},
        {u" ", PairForm::Space},
    }};
    // Names match regardless of letter case, so "TAB" and "Comma" work too.
    for (const auto& [known, form] : names)
        if (name.compare(QStringView(known), Qt::CaseInsensitive) == 0)
            return form;
    return std::nullopt;
}

// One pass over the characters, as a word list may have twenty million
// lines: a search for each separator in each line costs more than the line.
SeparatorCounts separatorCounts(QStringView text) {
    SeparatorCounts found{};
    // Bit f stands for kPairForms[f], so a line with three commas still adds one to the comma
    // count.
    unsigned inLine = 0;  // a bit for each separator the line holds
    const auto endLine = [&] {
        for (std::size_t f = 0; f < found.size(); ++f)
            found[f] += (inLine >> f) & 1;
        inLine = 0;
    };
    std::array<QChar, std::size(kPairForms)> separators;
    std::transform(std::begin(kPairForms), std::end(kPairForms), separators.begin(), separatorOf);
    for (const QChar c : text) {
        // At CR LF the LF also ends an empty line, which adds nothing because inLine was just
        // cleared.
        if (c == u'\r' || c == u'\n')
            endLine();
        // Tab (0x09), space (0x20), comma (0x2C) and equals (0x3D) all sort at or below '=', so
        // above it only the arrow U+2192 can be a separator.
        if (c > u'=' && c != separatorOf(PairForm::Arrow))
            continue;  // no separator, as most characters are
        for (std::size_t f = 0; f < separators.size(); ++f)
            if (c == separators[f])
                inLine |= 1u << f;
    }
    // Counts a last line with no line break after it; an empty text adds nothing.
    endLine();
    return found;
}

PairForm detectPairForm(const SeparatorCounts& counts) {
    const auto most = std::max_element(counts.begin(), counts.end());  // the first of equals
    // Example: counts {0, 3, 3, 0, 1} give Tab, the earlier of the two 3s; all zeros give Arrow.
    return *most == 0 ? PairForm::Arrow : kPairForms[most - counts.begin()];
}

qsizetype linesHolding(const SeparatorCounts& counts, PairForm form) {
    return counts[std::size_t(std::find(std::begin(kPairForms), std::end(kPairForms), form) -
                              std::begin(kPairForms))];
}

QString lineProblemText(LineProblem problem, PairForm form) {
    switch (problem) {
        case LineProblem::NoSeparator:
            return QStringLiteral("没有分隔符“%1”").arg(formLabel(form));
        case LineProblem::EmptyWord:
            return QStringLiteral("原词为空");
        case LineProblem::EmptyReplacement:
            return QStringLiteral("替换词为空");
        case LineProblem::NotWholeUtf16:
            return QStringLiteral("不是完整的 UTF-16：有落单的代理项，或末尾多出一个字节");
    }
    return {};
}

PairLine readPairLine(QStringView line, PairForm form) {
    if (line.trimmed().isEmpty())
        return {};  // blank, whatever white space it holds
    // Only the first separator cuts: in Equals form "a=b=c" gives word "a" and replacement "b=c".
    const qsizetype at = line.indexOf(separatorOf(form));
    if (at < 0)
        return {PairLine::Kind::Bad, {}, {}, LineProblem::NoSeparator};
    PairLine pair{PairLine::Kind::Pair,
                  spacesTrimmed(line.first(at)),
                  spacesTrimmed(line.sliced(at + 1)),
                  {}};
    if (pair.word.isEmpty() || pair.replacement.isEmpty()) {
        pair.kind = PairLine::Kind::Bad;
        // The word is checked first, so a line holding only the separator reports an empty word.
        pair.problem = pair.word.isEmpty() ? LineProblem::EmptyWord : LineProblem::EmptyReplacement;
    }
    return pair;
}

std::optional<QStringView> LineCursor::next() {
    // An empty text yields no line, and a final line break yields no empty line after it: "a\n"
    // gives one line, while "a\n\n" gives "a" and "".
    if (next_ >= text_.size())
        return std::nullopt;
    const QStringView line = lineFrom(text_, next_);
    next_ += line.size();
    if (next_ < text_.size())
        next_ += text_.sliced(next_).startsWith(u"\r\n") ? 2 : 1;
    return line;
}

QStringView lineFrom(QStringView text, qsizetype start) {
    qsizetype end = start;
    while (end < text.size() && text[end] != u'\r' && text[end] != u'\n')
        ++end;
    return text.sliced(start, end - start);
}

std::vector<QStringView> linesOf(QStringView text) {
    std::vector<QStringView> lines;
    LineCursor cursor(text);
    while (const auto line = cursor.next())
        lines.push_back(*line);
    return lines;
}

namespace {

// Returns the first problem found, in this order; the emptiness test must come before front() and
// back(), which need at least one character.
std::optional<QString> unwritableValue(const std::optional<QString>& value, const QString& name) {
    if (!value)
        return QStringLiteral("%1是空值（NULL）").arg(name);
    if (trimSpaces(*value).isEmpty())
        return QStringLiteral("%1为空").arg(name);
    // Reading the line back trims these spaces, so the value would change.
    if (value->front() == u' ' || value->back() == u' ')
        return QStringLiteral("%1首尾有空格，读回时会被去掉").arg(name);
    if (value->contains(u'\r') || value->contains(u'\n'))
        return QStringLiteral("%1含有换行").arg(name);
    if (value->front() == QChar(0xFEFF))  // read back as a byte order mark at a file's start
        return QStringLiteral("%1以不可见字符 U+FEFF 开头").arg(name);
    return std::nullopt;
}

}  // namespace

std::optional<QString> unwritableInAnyForm(const std::optional<QString>& word,
                                           const std::optional<QString>& replacement) {
    // When both values fail, only the word's problem is reported.
    if (auto problem = unwritableValue(word, QStringLiteral("原词")))
        return problem;
    return unwritableValue(replacement, QStringLiteral("替换词"));
}

std::optional<QString> unwritableInForm(const QString& word, PairForm form) {
    // Only the word is tested: a separator in it would move its tail into the replacement, while
    // one in the replacement reads back intact.
    if (word.contains(separatorOf(form)))
        return QStringLiteral("原词含有这种格式的分隔符（%1）").arg(formLabel(form));
    return std::nullopt;
}

QString pairLine(const QString& word, const QString& replacement, PairForm form) {
    // Joins without any test; the two checks above tell whether the line reads back as the same
    // pair.
    return word + separatorOf(form) + replacement;
}

}  // namespace zv::store
