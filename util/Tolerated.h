#pragma once

#include <exception>

namespace zv {

// Runs one step of a sequence that goes on past failures: a step that fails
// is skipped without a message, and the caller goes on with the next.
template <typename Step>
void tolerated(Step&& step) {
    try {
        step();
    } catch (const std::exception&) {
    }
}

}  // namespace zv
