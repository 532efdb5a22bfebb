/*
 * Runs program start-up in steps. start shows the splash window, whose callback calls
 * showMainWindow to build and load the main window. Only after a successful load is that window
 * kept in main_, the splash window closed and the files gathered so far opened. Files from later
 * starts go through activate, which holds them in files_ until main_ exists.
 */
#include "shell/Startup.h"

#include "shell/MainWindow.h"
#include "shell/SplashWindow.h"
#include "store/StoreError.h"

#include <QScreen>

namespace zv::shell {

Startup::Startup(AppContext context) : context_(std::move(context)) {}

Startup::~Startup() {
    // main_ is a QPointer, so it is null once the window is gone, and the delete then does
    // nothing.
    delete main_.data();
}

MainWindow* Startup::mainWindow() const {
    return main_;
}

void Startup::start() {
    splash_ = std::make_unique<SplashWindow>(context_.programFolder, *context_.messages,
                                             [this] { showMainWindow(); });
    centreOnScreen(splash_.get());
    splash_->show();
}

void Startup::showMainWindow() {
    auto window = std::make_unique<MainWindow>(context_);
    try {
        window->load();
    } catch (const store::StoreError& e) {
        context_.messages->inform(kErrorTitle, e.message(), MessageIcon::Critical);
        context_.quit(1);
        return;
    }
    // Released only after the load succeeded; on failure the unique_ptr destroys the half-built
    // window.
    main_ = window.release();
    main_->setSplash(splash_.get());
    if (splash_)
        splash_->close();
    centreOnScreen(main_);
    main_->show();
    // Emptied here, so files queued before the show are opened once.
    main_->openGivenFiles(std::exchange(files_, {}));
}

void Startup::activate(const QStringList& files) {
    if (!main_) {
        files_ += files;
        return;
    }
    main_->openGivenFiles(files);
    main_->showNormal();
    main_->raise();
    main_->activateWindow();
}

void centreOnScreen(QWidget* window) {
    const QScreen* screen = window->screen();
    if (!screen)
        return;
    QRect frame = window->frameGeometry();
    // The frame includes the title bar. The available geometry leaves out the taskbars.
    frame.moveCenter(screen->availableGeometry().center());
    window->move(frame.topLeft());
}

}  // namespace zv::shell
