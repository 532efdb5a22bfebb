#pragma once

// Answering the program's own modal dialogs from a test.
#include <QApplication>
#include <QTimer>
#include <functional>
#include <memory>

namespace zv::test {

struct DialogWatch {
    bool opened = false;
    bool finished = false;
};

// Watches the event loop for a modal dialog of type T: runs `action` on it
// once it is open, then closes it if the action left it open. Gives up after
// `turns` turns of the event loop with no such dialog.
template <typename T>
std::shared_ptr<DialogWatch> whenDialogOpens(std::function<void(T*)> action, int turns = 200) {
    auto watch = std::make_shared<DialogWatch>();
    auto* timer = new QTimer;
    timer->setInterval(0);
    QObject::connect(timer, &QTimer::timeout, [=]() mutable {
        auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!dialog && --turns > 0)
            return;
        timer->stop();
        timer->deleteLater();
        watch->finished = true;
        if (!dialog)
            return;
        watch->opened = true;
        action(dialog);
        if (dialog->isVisible())
            dialog->reject();
    });
    timer->start();
    return watch;
}

}  // namespace zv::test
