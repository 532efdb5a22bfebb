/*
 * Builds the text of a batch's progress line and limits how often it is redrawn. progressLine puts
 * together a 30-cell bar, the done/total count and the average rate since the start. It then adds
 * either an estimate of the time left or, once every article is done, the time taken, with
 * durationText formatting both. ProgressMeter reads its clock once at construction for the start
 * time and keeps the time of the last line it drew.
 */
#include "cli/Progress.h"

#include <cmath>
#include <string>

namespace zv::cli {

namespace {

constexpr int kBarWidth = 30;
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);

QString bar(std::size_t done, std::size_t total) {
    // Integer division rounds down: 12 of 40 gives 12*30/40 = 9 filled cells and 21 blanks; a
    // total of 0 shows a full bar.
    const auto filled = qsizetype(total ? done * kBarWidth / total : kBarWidth);
    return u'[' + QString(filled, u'#') + QString(kBarWidth - filled, u' ') + u']';
}

QString rateText(double perSecond) {
    // Below 10 articles per second one decimal is kept (3.2); from 10 up the rate is rounded to a
    // whole number.
    return (perSecond < 10 ? QString::number(perSecond, 'f', 1)
                           : QString::number(std::llround(perSecond))) +
           QStringLiteral(" 篇/秒");
}

}  // namespace

QString durationText(Seconds duration) {
    // Negative durations clamp to 0 seconds.
    const qlonglong seconds = std::max<qlonglong>(0, std::llround(duration.count()));
    if (seconds < 60)
        return QStringLiteral("%1 秒").arg(seconds);
    if (seconds < 3600)
        return QStringLiteral("%1 分 %2 秒")
            .arg(seconds / 60)
            .arg(seconds % 60, 2, 10, QChar(u'0'));
    // From an hour up the seconds are dropped: 4830 s gives 1 小时 20 分.
    return QStringLiteral("%1 小时 %2 分").arg(seconds / 3600).arg(seconds / 60 % 60);
}

QString progressLine(std::size_t done, std::size_t total, Seconds elapsed) {
    QString line = bar(done, total) + QStringLiteral(" %1/%2").arg(done).arg(total);
    if (done == 0 || elapsed.count() <= 0)
        return line;
    const double perSecond = double(done) / elapsed.count();
    line += QStringLiteral("  ") + rateText(perSecond) + QStringLiteral("  ");
    if (done >= total)
        return line + QStringLiteral("用时 ") + durationText(elapsed);
    // Rounded up: "about 0 s left" would be wrong while articles remain.
    const double left = std::ceil(double(total - done) / perSecond);
    return line + QStringLiteral("剩余约 ") + durationText(Seconds(left));
}

ProgressMeter::ProgressMeter(Clock clock) : clock_(std::move(clock)), start_(clock_()) {}

std::optional<QString> ProgressMeter::update(std::size_t done, std::size_t total) {
    const auto now = clock_();
    // The first call always draws because lastDrawn_ starts empty, and a finished count (done >=
    // total) is never held back.
    if (done < total && lastDrawn_ && now - *lastDrawn_ < kRedrawInterval)
        return std::nullopt;
    lastDrawn_ = now;
    return progressLine(done, total, now - start_);
}

}  // namespace zv::cli
