#pragma once

#include "store/PairText.h"
#include "store/Rows.h"
#include "util/TextCodec.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

// Importing word pairs from a text file: first a plan of what will happen,
// shown to the user, then the plan written in one transaction
// (Store::importPairs).
namespace zv::store {

class Store;

// A word list larger than this is no word list.
inline constexpr qint64 kMaxWordListBytes = qint64(512) * 1024 * 1024;

// What happens to a pair whose word the library already has, or an earlier
// line of the file: it is skipped (the library keeps its pair, as the add
// dialog does), or its replacement replaces the one there.
enum class DuplicatePolicy { Skip, Replace };

struct ImportOptions {
    std::optional<PairForm> form;          // detected from the file when not given
    std::optional<TextEncoding> encoding;  // detected from the file when not given
    DuplicatePolicy duplicates = DuplicatePolicy::Skip;
};

// Told how far a long job has come; returning false cancels it.
using Progress = std::function<bool(qint64 done, qint64 total)>;

// The user cancelled a job; nothing was written.
class Cancelled : public std::runtime_error {
public:
    Cancelled() : std::runtime_error("cancelled") {}
};

// A line of the file that is no pair, as shown to the user.
struct ImportLine {
    int number = 0;  // from 1
    QString text;    // half a surrogate pair shown as U+FFFD
    QString problem;
};

// A pair of the plan as the file's text holds it; the views live as long as
// the plan.
struct PlannedPair {
    QStringView word;
    QStringView replacement;
};

// What an import will do. A word list may be as large as kMaxWordListBytes,
// some twenty million lines, so the plan keeps the file's decoded text and
// refers to its lines by position: a pair costs 8 bytes, and about 6 more in
// the index of its words, where copies in QStrings would cost more than the
// text.
class ImportPlan {
    struct Planned;
    struct BadLine;

public:
    // Items of the plan made as they are asked for, from what it keeps: a
    // list to count, index and walk as a vector is.
    template <typename Item, typename Kept>
    class List {
    public:
        class Iterator {
        public:
            using value_type = Item;
            using difference_type = std::ptrdiff_t;
            Item operator*() const { return list_[i_]; }
            Iterator& operator++() {
                ++i_;
                return *this;
            }
            bool operator==(const Iterator& other) const { return i_ == other.i_; }

        private:
            friend class List;
            Iterator(List list, std::size_t i) : list_(list), i_(i) {}
            List list_;
            std::size_t i_;
        };

        std::size_t size() const { return kept_->size(); }
        bool empty() const { return kept_->empty(); }
        Item operator[](std::size_t i) const { return plan_->itemOf((*kept_)[i]); }
        Iterator begin() const { return {*this, 0}; }
        Iterator end() const { return {*this, size()}; }

    private:
        friend class ImportPlan;
        List(const ImportPlan& plan, const std::vector<Kept>& kept) : plan_(&plan), kept_(&kept) {}
        const ImportPlan* plan_;
        const std::vector<Kept>* kept_;
    };

    TextEncoding encoding() const { return encoding_; }
    PairForm form() const { return form_; }
    DuplicatePolicy duplicates() const { return duplicates_; }

    // New words, in file order.
    List<PlannedPair, Planned> additions() const { return {*this, additions_}; }
    // Words the library has, with their new replacement, in file order.
    List<PlannedPair, Planned> replacements() const { return {*this, replacements_}; }
    // Lines whose word came before, in the file or the library.
    const std::vector<int>& duplicateLines() const { return duplicateLines_; }
    // Lines that are no pair, in file order.
    List<ImportLine, BadLine> badLines() const { return {*this, badLines_}; }

    // Which of the additions adds this word, if one does.
    std::optional<std::size_t> additionOf(QStringView word) const;

private:
    class Builder;
    friend ImportPlan planImport(QByteArray bytes, const QSet<QString>& existingWords,
                                 const ImportOptions& options, const Progress& progress);
    friend ImportPlan planImportFile(const Store& store, const QString& path,
                                     const ImportOptions& options, const Progress& progress);
    // The plan for a decoded text, UTF-16 that is not whole kept.
    static ImportPlan of(DecodedText decoded, const QSet<QString>& existingWords,
                         const ImportOptions& options, const Progress& progress);

    // Where the lines of a planned pair begin in the text: the line where
    // its word first came, and the line whose replacement it takes.
    struct Planned {
        quint32 wordLine;
        quint32 replacementLine;
    };
    struct BadLine {
        quint32 start;
        int number;
        LineProblem problem;
    };

    QStringView wordAt(quint32 line) const;
    QStringView replacementAt(quint32 line) const;
    PlannedPair itemOf(Planned planned) const;
    ImportLine itemOf(const BadLine& bad) const;
    quint32 positionMask() const;
    QStringView wordOf(quint32 reference) const;
    Planned& plannedOf(quint32 reference);
    // Where a word goes in the index: the slot that holds it, or the empty
    // one where it belongs, and the bits of its hash a slot keeps.
    struct Place {
        std::size_t slot;
        quint32 hashBits;
    };
    Place placeOf(QStringView word) const;
    void sizeIndexFor(qsizetype words);

    QString text_;
    TextEncoding encoding_ = TextEncoding::Utf8;
    PairForm form_ = PairForm::Arrow;
    DuplicatePolicy duplicates_ = DuplicatePolicy::Skip;
    std::vector<Planned> additions_;
    std::vector<Planned> replacements_;
    std::vector<int> duplicateLines_;
    std::vector<BadLine> badLines_;
    // Every planned word, found by its hash: open addressing over 32-bit
    // references to the additions and the replacements. A QHash<QString, ...>
    // would hold a node and a string of its own for each word.
    std::vector<quint32> index_;
    int positionBits_ = 0;  // of a reference
};

// Plans the import of a file's bytes, at most kMaxWordListBytes, into a
// library whose words are `existingWords`. The bytes are let go once decoded,
// so a caller that hands them over holds them no longer. Throws NotTextError
// for bytes that are not text in any encoding read, and Cancelled.
ImportPlan planImport(QByteArray bytes, const QSet<QString>& existingWords,
                      const ImportOptions& options, const Progress& progress = {});

// Plans the import of a word list file into the library. A regular file is
// decoded as it is read, so that its bytes and its text are never held
// together. Throws FileError, NotTextError, StoreError and Cancelled.
ImportPlan planImportFile(const Store& store, const QString& path, const ImportOptions& options,
                          const Progress& progress = {});

// What an import wrote. A plan is made before the write; words that another
// program added in between are found again inside the write and treated as
// duplicates of the plan's policy, never added twice.
struct Imported {
    std::size_t added = 0;
    std::size_t replaced = 0;  // words whose replacement was set
    std::size_t skipped = 0;   // planned additions whose word another program added meanwhile
};

// What the plan will do, in one or two sentences for the user.
QString planSummary(const ImportPlan& plan);
// What the import did, in a sentence for the user.
QString importedSummary(const Imported& imported);

// The bad lines, one a line: "第 12 行（没有分隔符…）：text", tabs shown as \t.
// At most `limit` lines (0: all), then a count.
QString badLinesReport(const ImportPlan& plan, std::size_t limit = 0);
// The bad lines from the `first`, at most `count` of them, in the same form:
// a long report written in parts.
QString badLinesText(const ImportPlan& plan, std::size_t first, std::size_t count);

}  // namespace zv::store
