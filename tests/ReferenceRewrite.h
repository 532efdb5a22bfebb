#pragma once

// The rewriting operations written the plain way, row after row over the
// whole text, to check the fast engine against.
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

}  // namespace zv::test
