#pragma once

#include "rewrite/AhoCorasick.h"
#include "rewrite/DamagedImage.h"
#include "rewrite/LibraryImage.h"
#include "rewrite/Spans.h"
#include "rewrite/WordBoundaries.h"
#include "store/Rows.h"

#include <QString>
#include <QStringList>
#include <QStringView>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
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

// How a substitution pass runs, beyond its text.
struct PassOptions {
    unsigned threads = 0;  // a long text is shared among this many (0: one per core)
    // Stretches of the text left exactly as they are, sorted and disjoint: no
    // word that overlaps one is found, nothing in one is replaced.
    std::span<const TextRange> frozen;
    // When given, filled with what each replacement put where.
    Spans* spans = nullptr;
    // Rewriting by words (按词替换): where the words of the text begin and
    // end. An occurrence counts
    // only where it begins and ends at such positions; one that would cut a
    // word is left as it is. A stretch a replacement wrote is one word from
    // then on. Null: every occurrence counts.
    const WordBoundaries* wordBoundaries = nullptr;
    // When given, increased by the occurrences left alone because they would
    // cut a word: those that the first row of each word to find the word in
    // the text meets (once a word in a pass; a word in the guard finds none).
    qsizetype* skippedInsideWords = nullptr;
};

// The word library prepared for rewriting: its rows in store order, with an
// automaton over all original words, all in one compiled image.
//
// A substitution pass over a text T visits the rows in order with a guard that
// starts as one space: a row (o, r) applies when o occurs in T and not in the
// guard; applying replaces every occurrence of o in T by r (left to right, no
// rescan) and appends r and a space to the guard. The pass here gives exactly
// that result, but its cost follows the words that occur in T, not the number
// of rows: it finds the occurring words with the automaton, visits only their
// rows, and after each replacement rescans only the stretches it changed.
//
// A pass that meets a number of the image out of place throws
// DamagedImageError, naming the image's file; the image is then set aside
// (see LibraryImage::setAside), and every later pass with this library
// throws the same.
class SubstitutionLibrary {
public:
    // Compiles the rows.
    explicit SubstitutionLibrary(const std::vector<store::ContentRow>& rows);
    explicit SubstitutionLibrary(std::shared_ptr<const LibraryImage> image);
    ~SubstitutionLibrary();

    const LibraryImage& image() const { return *image_; }

    // One pass over the whole text; the first scan of a long text is shared
    // among up to `threads` threads (0: one per core). Throws
    // MissingReplacementError and DamagedImageError.
    QString substitute(const QString& text, unsigned threads = 0) const;
    QString substitute(const QString& text, const PassOptions& options) const;
    // A fresh pass over each clause of the text, the clauses cut at "，" and
    // joined again with it. A long text is shared among up to `threads`
    // threads (0: one per core). Throws MissingReplacementError and
    // DamagedImageError.
    QString substituteClauses(QStringView text, unsigned threads = 0) const;
    QString substituteClauses(QStringView text, const PassOptions& options) const;

private:
    struct Scratch;
    struct Pass;
    class ScratchPool;
    class ScratchLease;

    std::shared_ptr<const LibraryImage> image_;
    AhoCorasick automaton_;
    // The bookkeeping of passes that have ended, for the next ones: a batch
    // or a stream of short articles would otherwise fault in the same pages
    // of a fresh table for each.
    std::unique_ptr<ScratchPool> spareScratch_;

    template <typename Rewrite>
    QString guarded(Rewrite&& rewrite) const;
    QString substituteUnguarded(const QString& text, const PassOptions& options) const;
    QString substituteClausesUnguarded(QStringView text, const PassOptions& options) const;
    // A pass over each of some clauses of `text`, the results joined with
    // "，" onto `out`, their spans onto `spans` when given, the occurrences
    // they left inside words onto `skipped`.
    void rewriteClauses(QStringView text, std::span<const QStringView> clauses,
                        const PassOptions& options, QString& out, Spans* spans,
                        qsizetype& skipped) const;
};

// The protected words (保护词), ready to be found: the automaton is built
// once and shared by every copy, so that a batch builds it once for all its
// articles.
class ProtectedWords {
public:
    ProtectedWords() = default;
    ProtectedWords(QStringList words);  // implicit: a list of words is what it protects
    ProtectedWords(std::initializer_list<QString> words) : ProtectedWords(QStringList(words)) {}
    const QStringList& words() const { return words_; }
    // Where the words occur in a text: every occurrence of every word,
    // overlapping ones included, as stretches sorted and joined where they
    // overlap or touch. Empty words protect nothing.
    std::vector<TextRange> stretchesIn(QStringView text) const;

private:
    QStringList words_;
    std::shared_ptr<const AhoCorasick> automaton_;
};

// The clauses of a text, cut at every "，"; empty pieces are kept, and an
// empty text has none.
std::vector<QStringView> clausesOf(QStringView text);

}  // namespace zv::rewrite
