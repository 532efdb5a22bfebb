#pragma once

#include <QString>

namespace zv::platform {

// The first-run registration that the splash window's load runs before any
// window shows. Its failures are skipped without a message of its own.
void registerComponentsOnFirstRun(const QString& programFolder);

}  // namespace zv::platform
