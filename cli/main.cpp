// zorvaneseo-cli: the word library rewriting of ZorvaneSEO伪原创 on the
// command line, for scripts and batches of articles.
#include "util/ProgramFolder.h"

#include <QCoreApplication>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kUsageError = 2;

const char* const kUsage =
    "Usage: zorvaneseo-cli [--help] [--version]\n"
    "\n"
    "ZorvaneSEO伪原创 on the command line.\n"
    "\n"
    "Options:\n"
    "  --help       show this help and exit\n"
    "  --version    show the program version and exit\n";

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("zorvaneseo-cli %s\n", zv::kVersion.toUtf8().constData());
        return 0;
    }
    std::fputs(kUsage, stderr);
    return kUsageError;
}
