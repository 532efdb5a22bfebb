#pragma once

#include "rewrite/Random.h"
#include "util/Messages.h"

#include <QString>
#include <functional>

namespace zv::shell {

// What the windows need from outside: where the program lives, how to ask and
// tell the user, where random draws come from, and how to end the program.
struct AppContext {
    QString programFolder;
    Messages* messages = nullptr;
    rewrite::RandomSource* random = nullptr;  // the keyword phase's draws
    std::function<void(int exitCode)> quit;
};

}  // namespace zv::shell
