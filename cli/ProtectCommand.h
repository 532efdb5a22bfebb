#pragma once

#include "cli/Options.h"

#include <QString>

namespace zv::cli {

// `zorvaneseo-cli protect list|add|remove|import`: the protected words.
// Returns the exit status.
int runProtect(const ProtectOptions& options, const QString& databasePath);

}  // namespace zv::cli
