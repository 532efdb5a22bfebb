#pragma once

#include "cli/Options.h"

namespace zv::cli {

// Runs `zorvaneseo-cli library ...`; returns the exit status (0 or 1).
int runLibrary(const LibraryOptions& options, const QString& databasePath);

}  // namespace zv::cli
