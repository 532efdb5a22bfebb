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
    for (const auto& [known, form] : names)
        if (name.compare(QStringView(known), Qt::CaseInsensitive) == 0)
            return form;
    return std::nullopt;
}

PairForm detectPairForm(const std::vector<QStringView>& lines) {
    std::array<qsizetype, std::size(kPairForms)> found{};
    for (QStringView line : lines)
        for (std::size_t f = 0; f < found.size(); ++f)
            if (line.contains(separatorOf(kPairForms[f])))
                ++found[f];
    const auto most = std::max_element(found.begin(), found.end());  // the first of equals
    return *most == 0 ? PairForm::Arrow : kPairForms[most - found.begin()];
}

PairLine readPairLine(QStringView line, PairForm form) {
    if (line.trimmed().isEmpty())
        return {};  // blank, whatever white space it holds
    const qsizetype at = line.indexOf(separatorOf(form));
    if (at < 0)
        return {PairLine::Kind::Bad, {}, {}, QStringLiteral("没有分隔符“%1”").arg(formLabel(form))};
    PairLine pair{
        PairLine::Kind::Pair, trimSpaces(line.left(at)), trimSpaces(line.mid(at + 1)), {}};
    if (pair.word.isEmpty() || pair.replacement.isEmpty()) {
        pair.kind = PairLine::Kind::Bad;
        pair.problem =
            pair.word.isEmpty() ? QStringLiteral("原词为空") : QStringLiteral("替换词为空");
    }
    return pair;
}

std::vector<QStringView> linesOf(QStringView text) {
    std::vector<QStringView> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'\r' && text[i] != u'\n')
            continue;
        lines.push_back(text.mid(start, i - start));
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines.push_back(text.mid(start));
    return lines;
}

namespace {

std::optional<QString> unwritableValue(const std::optional<QString>& value, const QString& name) {
    if (!value)
        return QStringLiteral("%1是空值（NULL）").arg(name);
    if (trimSpaces(*value).isEmpty())
        return QStringLiteral("%1为空").arg(name);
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
    if (auto problem = unwritableValue(word, QStringLiteral("原词")))
        return problem;
    return unwritableValue(replacement, QStringLiteral("替换词"));
}

std::optional<QString> unwritableInForm(const QString& word, PairForm form) {
    if (word.contains(separatorOf(form)))
        return QStringLiteral("原词含有这种格式的分隔符（%1）").arg(formLabel(form));
    return std::nullopt;
}

QString pairLine(const QString& word, const QString& replacement, PairForm form) {
    return word + separatorOf(form) + replacement;
}

}  // namespace zv::store
