#pragma once

// The rewriting operations written the plain way, row after row over the
// whole text, to check the fast engine against.
#include "rewrite/Keywords.h"
#include "rewrite/Substitution.h"
#include "store/Rows.h"

#include <QString>
#include <QStringList>
#include <set>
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

// What the plain pass made, unit by unit: the replacement each unit of the
// result belongs to (-1: the text's own), and for the text's own units where
// they stood.
struct LabeledText {
    struct Unit {
        QChar c;
        int label = -1;
        qsizetype source = -1;
    };
    std::vector<Unit> units;
    std::vector<int> rowOf;  // per label: the row applied last

    QString text() const {
        QString out;
        for (const Unit& u : units)
            out += u.c;
        return out;
    }
};

// The pass written plainly once more, every unit labelled: a replacement's
// units get a new label, and so does every unit of a replacement it
// overlaps. With `frozen`, the stretches given are left alone: the pieces
// between them are rewritten together, and no word is found across a
// stretch. The labels' runs are the spans the engine must report.
//
// With `boundaries` (a flag for each position of the text, from 0 to its
// size), the pass rewrites by words: each position keeps its flag while the
// units on both sides are the text's own, and a replacement's units are one
// word, bounded at their edges and nowhere inside. An occurrence counts only
// where both its ends are boundaries; one that is not is left, and counted
// into `skipped` by the first row of its word that finds the word in the text.
inline LabeledText referencePassLabelled(const std::vector<store::ContentRow>& rows,
                                         const QString& text,
                                         const std::vector<rewrite::TextRange>& frozen = {},
                                         const std::vector<bool>* boundaries = nullptr,
                                         qsizetype* skipped = nullptr) {
    LabeledText t;
    for (qsizetype i = 0; i < text.size(); ++i)
        t.units.push_back({text[i], -1, i});
    std::vector<bool> bounds =
        boundaries ? *boundaries : std::vector<bool>(std::size_t(text.size() + 1), true);
    std::set<QString> counted;
    std::vector<bool> isFrozen(std::size_t(text.size()), false);
    for (const auto& range : frozen)
        for (qsizetype i = range.begin; i < range.end; ++i)
            isFrozen[std::size_t(i)] = true;
    // Frozen units keep their place in `units`; they are found by source.
    auto frozenAt = [&](const std::vector<LabeledText::Unit>& units, qsizetype i) {
        return units[std::size_t(i)].label < 0 && units[std::size_t(i)].source >= 0 &&
               isFrozen[std::size_t(units[std::size_t(i)].source)];
    };
    auto occurrences = [&](const QString& word, qsizetype& inside) {
        std::vector<qsizetype> found;
        const QString now = t.text();
        for (qsizetype at = 0; (at = now.indexOf(word, at)) >= 0;) {
            bool free = true;
            for (qsizetype i = at; i < at + word.size(); ++i)
                free = free && !frozenAt(t.units, i);
            const bool whole = !boundaries || (bounds[std::size_t(at)] &&
                                               bounds[std::size_t(at + word.size())]);
            if (free && whole) {
                found.push_back(at);
                at += word.size();
            } else {
                inside += free ? 1 : 0;
                ++at;
            }
        }
        return found;
    };
    QString guard = QStringLiteral(" ");
    for (std::size_t r = 0; r < rows.size(); ++r) {
        if (!rows[r].conText || rows[r].conText->isEmpty())
            continue;
        const QString& word = *rows[r].conText;
        if (guard.contains(word))
            continue;
        qsizetype inside = 0;
        const std::vector<qsizetype> found = occurrences(word, inside);
        if (skipped && (inside > 0 || !found.empty()) && counted.insert(word).second)
            *skipped += inside;
        if (found.empty())
            continue;
        if (!rows[r].contentKey)
            throw rewrite::MissingReplacementError(word);
        const QString& replacement = *rows[r].contentKey;
        // Each occurrence a label of its own, taking over the labels of the
        // units it replaces.
        std::vector<LabeledText::Unit> out;
        std::vector<bool> outBounds;  // the flag before each unit of `out`
        std::size_t next = 0;
        for (qsizetype i = 0; i < qsizetype(t.units.size());) {
            if (next < found.size() && found[next] == i) {
                const int label = int(t.rowOf.size());
                t.rowOf.push_back(int(r));
                std::set<int> merged;
                for (qsizetype k = i; k < i + word.size(); ++k)
                    if (t.units[std::size_t(k)].label >= 0)
                        merged.insert(t.units[std::size_t(k)].label);
                for (auto& unit : out)
                    if (merged.count(unit.label))
                        unit.label = label;
                for (qsizetype k = 0; k < replacement.size(); ++k) {
                    outBounds.push_back(k == 0);
                    out.push_back({replacement[k], label, -1});
                }
                for (auto& unit : t.units)
                    if (merged.count(unit.label))
                        unit.label = label;
                i += word.size();
                ++next;
            } else {
                outBounds.push_back(bounds[std::size_t(i)]);
                out.push_back(t.units[std::size_t(i++)]);
            }
        }
        outBounds.push_back(bounds.back());
        t.units = std::move(out);
        bounds = std::move(outBounds);
        guard += replacement + u' ';
    }
    return t;
}

}  // namespace zv::test
