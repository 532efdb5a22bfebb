#include "platform/FirstRun.h"

namespace zv::platform {

void registerComponentsOnFirstRun(const QString& programFolder) {
    // Nothing to register yet: the desktop integration comes with the
    // command runner.
    Q_UNUSED(programFolder);
}

}  // namespace zv::platform
