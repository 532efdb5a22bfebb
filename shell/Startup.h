#pragma once

#include "shell/AppContext.h"

#include <QPointer>
#include <QStringList>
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
    // Files to open once the main window shows (see MainWindow::openGivenFiles).
    void openWhenShown(QStringList files) { files_ = std::move(files); }
    // A later start's files: opened and the window raised, or, before the
    // main window shows, opened when it does.
    void activate(const QStringList& files);

    SplashWindow* splash() const { return splash_.get(); }
    MainWindow* mainWindow() const;

private:
    AppContext context_;
    std::unique_ptr<SplashWindow> splash_;
    QPointer<MainWindow> main_;
    QStringList files_;
};

// Moves a top-level window to the centre of its screen.
void centreOnScreen(QWidget* window);

}  // namespace zv::shell
