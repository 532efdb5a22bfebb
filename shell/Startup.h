#pragma once

#include "shell/AppContext.h"

#include <QPointer>
#include <memory>

class QWidget;

namespace zv::shell {

class MainWindow;
class SplashWindow;

// The start of the program: the splash window first, the main window on the
// splash window's first tick, then the splash window closes and the main
// window shows. A database that cannot be opened or read ends the program
// with a message and exit status 1.
class Startup {
public:
    explicit Startup(AppContext context);
    ~Startup();

    // Creates the splash window (whose load runs the first-run registration)
    // and shows it centred on the screen.
    void start();
    // What the splash window's tick does: creates and loads the main window,
    // closes the splash window and shows the main window.
    void showMainWindow();

    SplashWindow* splash() const { return splash_.get(); }
    MainWindow* mainWindow() const;

private:
    AppContext context_;
    std::unique_ptr<SplashWindow> splash_;
    QPointer<MainWindow> main_;
};

// Moves a top-level window to the centre of its screen.
void centreOnScreen(QWidget* window);

}  // namespace zv::shell
