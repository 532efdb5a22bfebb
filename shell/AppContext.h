#pragma once

#include "util/Messages.h"

#include <QString>
#include <functional>

namespace zv::shell {

// What the windows need from outside: where the program lives, how to ask and
// tell the user, and how to end the program.
struct AppContext {
    QString programFolder;
    Messages* messages = nullptr;
    std::function<void(int exitCode)> quit;
};

}  // namespace zv::shell
