// zorvaneseo-cli: the rewriting of ZorvaneSEO伪原创 on the command line, for
// scripts and batches of articles.
#include "cli/LibraryCommand.h"
#include "cli/Options.h"
#include "cli/ProtectCommand.h"
#include "cli/RewriteCommand.h"
#include "util/Files.h"
#include "util/ProgramFolder.h"

#include <malloc.h>
#include <QCoreApplication>
#include <cstdio>

namespace {
constexpr int kUsageError = 2;
}  // namespace

int main(int argc, char** argv) {
    // A fixed threshold: every large text gets memory of its own, handed back
    // to the system when freed. (By default the threshold rises after the
    // first large text is freed, and later ones then stay in the heap.)
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    QCoreApplication app(argc, argv);
    const zv::cli::ParsedCommandLine parsed = zv::cli::parseCommandLine(app.arguments().mid(1));
    if (!parsed.error.isEmpty()) {
        std::fprintf(stderr, "zorvaneseo-cli: %s\n\n%s", parsed.error.toUtf8().constData(),
                     zv::cli::kUsage);
        return kUsageError;
    }
    switch (parsed.command) {
        case zv::cli::Command::Help:
            std::fputs(zv::cli::kUsage, stdout);
            return 0;
        case zv::cli::Command::Version:
            std::printf("zorvaneseo-cli %s\n", zv::kVersion.toUtf8().constData());
            return 0;
        default:
            break;
    }
    QString database = parsed.databasePath;
    if (database.isEmpty()) {
        try {
            database = zv::prepareLibraryPath(zv::programFolder());
        } catch (const zv::FileError& e) {
            std::fprintf(stderr, "zorvaneseo-cli: %s\n", e.message().toUtf8().constData());
            return 1;
        }
    }
    switch (parsed.command) {
        case zv::cli::Command::Help:
        case zv::cli::Command::Version:
            return 0;
        case zv::cli::Command::Rewrite:
            return zv::cli::runRewrite(parsed.rewrite, database);
        case zv::cli::Command::Protect:
            return zv::cli::runProtect(parsed.protect, database);
        case zv::cli::Command::Library:
            break;
    }
    return zv::cli::runLibrary(parsed.library, database);
}
