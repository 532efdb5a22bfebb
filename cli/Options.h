#pragma once

#include "store/PairText.h"
#include "store/WordImport.h"
#include "util/TextCodec.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

namespace zv::cli {

// The options of `zorvaneseo-cli rewrite`. A switch left unset takes the
// stored option switch.
struct RewriteOptions {
    std::optional<bool> stripTags;
    std::optional<bool> perClause;
    std::optional<bool> insertKeywords;
    std::optional<bool> wordAware;  // 按词替换; unset: the window's stored choice
    bool htmlView = false;
    std::optional<std::uint64_t> seed;
    std::optional<TextEncoding> encoding;  // found per file when not given
    QString outputFile;  // -o: the one article's result there ("-" or empty: standard output)
    QString outputDir;
    bool recursive = false;  // folders among the files, with their subfolders
    QStringList files;
    qint64 maxInputMegabytes = 256;  // a larger input file is refused
    qint64 jobs = 0;                 // articles at once in a batch; 0: the allowed processors
    bool skipExisting = false;       // a batch leaves an output already there, to resume
    QString reportPath;              // --report: a JSON report there ("-": standard output)
    bool reportSpans = false;        // the report lists every replacement and keyword
    bool jsonl = false;              // the one FILE (or standard input) is a stream of records
};

enum class LibraryAction { Import, Export, Migrate, Stats };

// The options of `zorvaneseo-cli library ...`.
struct LibraryOptions {
    LibraryAction action = LibraryAction::Stats;
    QString file;  // the text file, or the old library; "-" for a stream
    store::ImportOptions import;
    bool dryRun = false;
    bool skipBadLines = false;
    store::PairForm exportForm = store::PairForm::Arrow;
    TextEncoding exportEncoding = TextEncoding::Utf8;
    bool crlf = false;
    bool skipUnwritable = false;  // export: leave out the pairs that cannot be written
    bool replace = false;         // migrate: in place of the library's own pairs
};

enum class ProtectAction { List, Add, Remove, Import };

// The options of `zorvaneseo-cli protect ...`.
struct ProtectOptions {
    ProtectAction action = ProtectAction::List;
    QStringList words;  // add, remove
    QString file;       // import
    std::optional<TextEncoding> encoding;
};

// The options of `zorvaneseo-cli serve` beyond the rewrite options it shares.
struct ServeOptions {
    QString listen = QStringLiteral("127.0.0.1:8765");  // ADDRESS:PORT
    QString tokenFile;  // the token every request must bring; needed beyond loopback
};

enum class Command { Help, Version, Rewrite, Library, Protect, Serve, UsageError };

struct ParsedCommandLine {
    Command command = Command::Help;
    QString databasePath;  // --db of any command; empty: data/LikeWords.db in the program folder
    bool quiet = false;    // -q: no progress line and no notes on standard error
    RewriteOptions rewrite;
    LibraryOptions library;
    ProtectOptions protect;
    ServeOptions serve;  // with `rewrite` for the options of the articles
    // Help and Version: the text for standard output. UsageError: the three
    // lines for standard error (what is wrong, the command's usage, where
    // its help is).
    QString text;
};

// Reads the arguments after the program name. The options are CLI11's, and
// the help, the manual page made from it and the usage lines of an error
// are all drawn from their definitions.
ParsedCommandLine parseCommandLine(const QStringList& arguments);

}  // namespace zv::cli
