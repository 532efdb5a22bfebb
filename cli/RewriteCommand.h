#pragma once

#include "cli/Options.h"

namespace zv::cli {

// Runs `zorvaneseo-cli rewrite`; returns the exit status (0 or 1).
int runRewrite(const RewriteOptions& options, const QString& databasePath);

}  // namespace zv::cli
