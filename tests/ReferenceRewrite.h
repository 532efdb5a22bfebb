#pragma once

// The rewriting operations written the plain way, row after row over the
// whole text, to check the fast engine against.
#include "rewrite/Keywords.h"
#include "rewrite/Substitution.h"
#include "store/Rows.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace zv::test {

// Every occurrence of `from`, left to right without overlap and without
// rescanning what was put in.
inline QString replaceAllPlainly(const QString& text, const QString& from, const QString& to) {
    QString out;
    qsizetype at = 0;
    for (;;) {
        const qsizetype found = text.indexOf(from, at);
        if (found < 0)
            break;
        out += QStringView(text).mid(at, found - at);
        out += to;
        at = found + from.size();
    }
    out += QStringView(text).mid(at);
    return out;
}

inline QString referencePass(const std::vector<store::ContentRow>& rows, QString text) {
    QString guard = QStringLiteral(" ");
    for (const auto& row : rows) {
        if (!row.conText)
            continue;
        const QString& word = *row.conText;
        if (!text.contains(word) || guard.contains(word))
            continue;
        if (!row.contentKey)
            throw rewrite::MissingReplacementError(word);
        text = replaceAllPlainly(text, word, *row.contentKey);
        guard += *row.contentKey + u' ';
    }
    return text;
}

inline QString referenceClauses(const std::vector<store::ContentRow>& rows, const QString& text) {
    if (text.isEmpty())
        return text;
    QStringList clauses = text.split(QChar(0xFF0C));
    for (QString& clause : clauses)
        clause = referencePass(rows, clause);
    return clauses.join(QChar(0xFF0C));
}

// The keyword phase the plain way: the whole text copied on every insertion.
inline QString referenceInsertKeyword(QString s, const rewrite::KeywordRows& rows, double frequency,
                                      rewrite::RandomSource& random) {
    QString keyword;
    do
        keyword = rows[std::size_t(random.below(5))].keyword;
    while (keyword.count(u' ') == keyword.size());  // only spaces, or nothing
    const QStringList pieces = s.split(QChar(0xFF0C));
    const qsizetype commas = pieces.size() - 1;
    if (commas < 2)
        return s;
    for (int i = 0; i <= commas / frequency; ++i) {
        qsizetype r = 0;
        do
            r = random.below(9) * 100 + random.below(9) * 10 + random.below(9);
        while (r == 0 || r > commas);
        qsizetype offset = 0;
        for (qsizetype p = 0; p < r; ++p)
            offset += pieces[p].size();
        const qsizetype comma = s.indexOf(QChar(0xFF0C), offset);
        s.replace(comma, 1, QString(QChar(0xFF0C)) + keyword + QChar(0xFF0C));
    }
    return s;
}

}  // namespace zv::test
