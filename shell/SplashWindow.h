#pragma once

#include "util/Messages.h"

#include <QWidget>
#include <functional>

class QTimer;

namespace zv::shell {

// The splash window, the program's first window. Its load runs the first-run
// registration; its one timer asks for the main window once, 100 ms after it
// was created.
class SplashWindow : public QWidget {
    Q_OBJECT

public:
    SplashWindow(const QString& programFolder, Messages& messages,
                 std::function<void()> showMainWindow, QWidget* parent = nullptr);

    QTimer* mainWindowTimer() const { return mainWindowTimer_; }
    // The timer's one tick: shows the main window, then stops the timer.
    void showMainWindowOnce();

private:
    QTimer* mainWindowTimer_;
    std::function<void()> showMainWindow_;
};

}  // namespace zv::shell
