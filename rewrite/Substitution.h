#pragma once

#include "rewrite/AhoCorasick.h"
#include "store/Rows.h"

#include <QString>
#include <QStringView>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

namespace zv::rewrite {

// A row whose original word occurs and would be applied has no replacement.
class MissingReplacementError : public std::runtime_error {
public:
    explicit MissingReplacementError(QString word)
        : std::runtime_error("a word library row has no replacement"), word_(std::move(word)) {}
    const QString& word() const { return word_; }

private:
    QString word_;
};

// The word library prepared for rewriting: its rows in store order, with an
// automaton over all original words.
//
// A substitution pass over a text T visits the rows in order with a guard that
// starts as one space: a row (o, r) applies when o occurs in T and not in the
// guard; applying replaces every occurrence of o in T by r (left to right, no
// rescan) and appends r and a space to the guard. The pass here gives exactly
// that result, but its cost follows the words that occur in T, not the number
// of rows: it finds the occurring words with the automaton, visits only their
// rows, and after each replacement rescans only the stretches it changed.
class SubstitutionLibrary {
public:
    explicit SubstitutionLibrary(std::vector<store::ContentRow> rows);
    ~SubstitutionLibrary();

    std::size_t rowCount() const { return rows_.size(); }

    // One pass over the whole text. Throws MissingReplacementError.
    QString substitute(const QString& text) const;
    // A fresh pass over each clause of the text, the clauses cut at "，" and
    // joined again with it. Throws MissingReplacementError.
    QString substituteClauses(QStringView text) const;

private:
    struct Scratch;
    struct Pass;

    // Distinct non-empty original words; rows point at them.
    std::vector<store::ContentRow> rows_;
    std::vector<QString> words_;
    std::vector<std::int32_t> wordOfRow_;  // -1: null or empty, never applies
    std::vector<std::int32_t> rowsOfWordStart_;
    std::vector<std::int32_t> rowsOfWord_;  // rows of each word, ascending
    AhoCorasick automaton_;
    // Code units that occur in no original word: no occurrence can span one.
    std::vector<bool> isBarrier_;
    qsizetype longestWord_ = 0;
    // Per code unit, the length of the longest word that holds it.
    std::vector<std::uint8_t> longestWordWith_;  // 255 stands for 255 or more

    // How far a word that overlaps this replacement can reach out of it, plus one.
    qsizetype longestWordOverlapping(QStringView replacement) const;
};

// The clauses of a text, cut at every "，"; empty pieces are kept, and an
// empty text has none.
std::vector<QStringView> clausesOf(QStringView text);

}  // namespace zv::rewrite
