#pragma once

#include "cli/Options.h"

#include <QString>

namespace zv::cli {

// `zorvaneseo-cli serve`: the local rewrite service in the foreground, until
// SIGINT or SIGTERM. Returns the exit status.
int runServe(const ServeOptions& serve, const RewriteOptions& rewrite, const QString& databasePath);

}  // namespace zv::cli
