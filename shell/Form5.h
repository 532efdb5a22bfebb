#pragma once

#include "util/Messages.h"

#include <QWidget>
#include <functional>

class QTimer;

namespace zv::shell {

// The splash window, the program's first window. Its load runs the first-run
// registration; its one timer asks for the main window once, 100 ms after it
// was created.
class Form5 : public QWidget {
    Q_OBJECT

public:
    Form5(const QString& programFolder, Messages& messages, std::function<void()> showMainWindow,
          QWidget* parent = nullptr);

    QTimer* Timer1() const { return timer1_; }
    // The tick of Timer1: shows the main window, then stops the timer.
    void onTimer1();

private:
    QTimer* timer1_;
    std::function<void()> showMainWindow_;
};

}  // namespace zv::shell
