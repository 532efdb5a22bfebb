#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

namespace zv::cli {

enum class Encoding { Utf8, Gbk };

// The options of `zorvaneseo-cli rewrite`. A switch left unset takes the
// stored option switch.
struct RewriteOptions {
    QString databasePath;  // empty: data/LikeWords.db in the program folder
    std::optional<bool> stripTags;
    std::optional<bool> perClause;
    std::optional<bool> insertKeywords;
    bool htmlView = false;
    std::optional<std::uint64_t> seed;
    Encoding encoding = Encoding::Utf8;
    QString outputDir;
    QStringList files;
    qint64 maxInputMegabytes = 256;  // a larger input file is refused
};

enum class Command { Help, Version, Rewrite };

struct ParsedCommandLine {
    Command command = Command::Help;
    RewriteOptions rewrite;
    QString error;  // non-empty: a usage error
};

// Reads the arguments after the program name.
ParsedCommandLine parseCommandLine(const QStringList& arguments);

extern const char* const kUsage;

}  // namespace zv::cli
