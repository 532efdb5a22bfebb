#pragma once

#include <QString>
#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>

// The progress line of a batch on a terminal: how far it is, how fast it
// goes and how long it has left.
namespace zv::cli {

using Seconds = std::chrono::duration<double>;

// "[######    ] 12/40  3.2 篇/秒  剩余约 9 秒" after `elapsed`: the rate is
// that of the whole run so far, and the time left what the rest takes at
// it. Without an article done there is no rate yet; once all are done the
// line gives the time taken instead.
QString progressLine(std::size_t done, std::size_t total, Seconds elapsed);

// A stretch of time as the line gives it, to the nearest second: "9 秒",
// "2 分 05 秒", "1 小时 20 分".
QString durationText(Seconds duration);

// The progress line of a batch under way, from a clock that can be stood in
// for: a line at most every tenth of a second, and always the last.
class ProgressMeter {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    explicit ProgressMeter(Clock clock = std::chrono::steady_clock::now);

    // The line to draw for this count, or nothing when one was drawn just now.
    std::optional<QString> update(std::size_t done, std::size_t total);

private:
    Clock clock_;
    std::chrono::steady_clock::time_point start_;
    std::optional<std::chrono::steady_clock::time_point> lastDrawn_;
};

}  // namespace zv::cli
