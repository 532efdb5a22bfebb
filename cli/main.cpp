// zorvaneseo-cli: the rewriting of ZorvaneSEO伪原创 on the command line, for
// scripts and batches of articles.
#include "cli/LibraryCommand.h"
#include "cli/Options.h"
#include "cli/ProtectCommand.h"
#include "cli/Report.h"
#include "cli/RewriteCommand.h"
#include "cli/ServeCommand.h"
#include "util/Files.h"
#include "util/ProgramFolder.h"

#include <malloc.h>
#include <QCoreApplication>
#include <cstdio>

namespace {

constexpr int kUsageError = 2;

// The library the command works on: --db, or the program folder's, or the
// user's own, made on the first use.
std::optional<QString> libraryPath(const QString& given) {
    if (!given.isEmpty())
        return given;
    try {
        return zv::prepareLibraryPath(zv::programFolder());
    } catch (const zv::FileError& e) {
        zv::cli::printError(e.message());
        return std::nullopt;
    }
}

}  // namespace

int main(int argc, char** argv) {
    // A fixed threshold: every large text gets memory of its own, handed back
    // to the system when freed. (By default the threshold rises after the
    // first large text is freed, and later ones then stay in the heap.)
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    QCoreApplication app(argc, argv);
    const zv::cli::ParsedCommandLine parsed = zv::cli::parseCommandLine(app.arguments().mid(1));
    switch (parsed.command) {
        case zv::cli::Command::UsageError:
            std::fputs(parsed.text.toUtf8().constData(), stderr);
            return kUsageError;
        case zv::cli::Command::Help:
        case zv::cli::Command::Version:
            std::fputs(parsed.text.toUtf8().constData(), stdout);
            return 0;
        default:
            break;
    }
    zv::cli::setQuiet(parsed.quiet);
    const std::optional<QString> database = libraryPath(parsed.databasePath);
    if (!database)
        return 1;
    switch (parsed.command) {
        case zv::cli::Command::Rewrite:
            return zv::cli::runRewrite(parsed.rewrite, *database);
        case zv::cli::Command::Protect:
            return zv::cli::runProtect(parsed.protect, *database);
        case zv::cli::Command::Serve:
            return zv::cli::runServe(parsed.serve, parsed.rewrite, *database);
        default:
            break;
    }
    return zv::cli::runLibrary(parsed.library, *database);
}
