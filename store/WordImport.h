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
// (WordLibrary::importPairs).
namespace zv::store {

class WordLibrary;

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

struct ImportLine {
    int number = 0;  // from 1
    QString text;
    QString problem;
};

struct ImportPlan {
    TextEncoding encoding = TextEncoding::Utf8;
    PairForm form = PairForm::Arrow;
    std::vector<ContentRow> additions;     // new words, in file order
    std::vector<ContentRow> replacements;  // words the library has, with their new replacement
    std::vector<int> duplicateLines;       // lines whose word came before
    std::vector<ImportLine> badLines;
    DuplicatePolicy duplicates = DuplicatePolicy::Skip;
};

// Told how far a long job has come; returning false cancels it.
using Progress = std::function<bool(qint64 done, qint64 total)>;

// The user cancelled a job; nothing was written.
class Cancelled : public std::runtime_error {
public:
    Cancelled() : std::runtime_error("cancelled") {}
};

// Plans the import of a file's bytes into a library whose words are
// `existingWords`. Throws NotTextError for bytes that are not text in any
// encoding read, and Cancelled.
ImportPlan planImport(const QByteArray& bytes, const QSet<QString>& existingWords,
                      const ImportOptions& options, const Progress& progress = {});

// Plans the import of a word list file into the library. Throws FileError,
// NotTextError, StoreError and Cancelled.
ImportPlan planImportFile(const WordLibrary& library, const QString& path,
                          const ImportOptions& options, const Progress& progress = {});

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

}  // namespace zv::store
