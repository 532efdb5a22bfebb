#include "shell/Appearance.h"
#include "shell/QtMessages.h"
#include "shell/Startup.h"
#include "shell/Translations.h"
#include "util/ProgramFolder.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <cstdio>

namespace {

// Without a display Qt would abort with a terse platform message; say what to do instead.
bool displayAvailable() {
    return qEnvironmentVariableIsSet("QT_QPA_PLATFORM") || qEnvironmentVariableIsSet("DISPLAY") ||
           qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
}

}  // namespace

int main(int argc, char** argv) {
    if (!displayAvailable()) {
        std::fputs(
            "zorvaneseo：没有可以打开窗口的显示器（DISPLAY 和 WAYLAND_DISPLAY 都未设置）。\n"
            "请在桌面环境中启动，或者在虚拟 X 服务器中启动：\n"
            "    xvfb-run -a -s \"-screen 0 1280x800x24\" zorvaneseo\n",
            stderr);
        return 1;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ZorvaneSEO"));
    QApplication::setApplicationVersion(zv::kVersion);
    zv::shell::applyAppearance(app);
    zv::shell::installChineseTranslations(app, zv::programFolder());

    zv::shell::QtMessages messages;
    zv::rewrite::SeededRandom random(zv::rewrite::SeededRandom::freshSeed());
    zv::shell::AppContext context{zv::programFolder(), &messages, &random,
                                  [](int code) { QApplication::exit(code); }};
    context.makeHttpClient = [](std::shared_ptr<std::atomic<bool>> cancelled) {
        return std::make_shared<zv::web::CurlHttpClient>(zv::web::FetchLimits{}, cancelled);
    };
    context.openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    context.chooseFile = [](const zv::shell::FileQuestion& question) -> QString {
        using Kind = zv::shell::FileQuestion::Kind;
        QWidget* parent = QApplication::activeWindow();
        switch (question.kind) {
            case Kind::Open:
                return QFileDialog::getOpenFileName(parent, question.title, question.suggested,
                                                    question.filter);
            case Kind::OpenMany:
                return QFileDialog::getOpenFileNames(parent, question.title, question.suggested,
                                                     question.filter)
                    .join(u'\n');
            case Kind::Save:
                return QFileDialog::getSaveFileName(parent, question.title, question.suggested,
                                                    question.filter, nullptr,
                                                    QFileDialog::DontConfirmOverwrite);
            case Kind::Folder:
                break;
        }
        return QFileDialog::getExistingDirectory(parent, question.title, question.suggested);
    };
    zv::shell::Startup startup(context);
    startup.start();
    return app.exec();
}
