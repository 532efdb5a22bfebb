/*
 * Starts the desktop program. The command line is parsed first, and help, version, usage errors
 * and unregistering are answered without opening a window. Only then is a display required and the
 * Qt application built, with its appearance and Chinese translations. An AppContext gathers the
 * message boxes, a freshly seeded random source, an HTTP client factory, a URL opener and a file
 * chooser. One instance runs per library: a later start hands its files to the running window,
 * while the first start runs Startup and the event loop.
 */
#include "platform/FirstRun.h"
#include "shell/Appearance.h"
#include "shell/FileQuestions.h"
#include "shell/QtMessages.h"
#include "shell/SingleInstance.h"
#include "shell/Startup.h"
#include "shell/Translations.h"
#include "util/ProgramFolder.h"

#include <QApplication>
#include <QDesktopServices>
#include <cstdio>

namespace {

// Without a display Qt would abort with a terse platform message; say what to do instead.
bool displayAvailable() {
    return qEnvironmentVariableIsSet("QT_QPA_PLATFORM") || qEnvironmentVariableIsSet("DISPLAY") ||
           qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
}

// Exit status for a bad command line, kept apart from the 1 that failures at run time return.
constexpr int kUsageError = 2;

const char kHelp[] =
    "用法：zorvaneseo [文件或文件夹...]\n"
    "ZorvaneSEO伪原创：把文章改写成伪原创的桌面程序。\n"
    "\n"
    "  文件            一篇文章：打开到原文框；几个文件或一个文件夹：打开批量伪原创\n"
    "  -h, --help      显示这段说明\n"
    "  -v, --version   显示版本号\n"
    "  --unregister    取消首次启动时在桌面菜单中添加的程序项和图标\n"
    "\n"
    "词库：程序文件夹下有 data/LikeWords.db 时用它，否则用 "
    "~/.local/share/zorvaneseo/LikeWords.db。\n"
    "同一个词库只开一个窗口：再次启动时，文件交给已经打开的窗口。\n"
    "命令行版本见 zorvaneseo-cli --help。\n";

struct Arguments {
    enum class Action { Start, Help, Version, Unregister, Error } action = Action::Start;
    QStringList files;
    QString error;
};

// Scans the arguments left to right. Each recognised option overwrites the action, so `-v -h` ends
// as Help. `--` makes every later argument a file, so `-- -x` opens a file named -x. The first
// unknown option stops the scan, with its text in error.
Arguments parseArguments(int argc, char** argv) {
    Arguments parsed;
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (options && arg == u"--") {
            options = false;
        } else if (options && (arg == u"-h" || arg == u"--help")) {
            parsed.action = Arguments::Action::Help;
        } else if (options && (arg == u"-v" || arg == u"--version")) {
            parsed.action = Arguments::Action::Version;
        } else if (options && arg == u"--unregister") {
            parsed.action = Arguments::Action::Unregister;
        } else if (options && arg.startsWith(u'-') && arg.size() > 1) {
            parsed.action = Arguments::Action::Error;
            parsed.error = QStringLiteral("未知的选项 %1").arg(arg);
            return parsed;
        } else {
            parsed.files << arg;
        }
    }
    return parsed;
}

}  // namespace

int main(int argc, char** argv) {
    const Arguments arguments = parseArguments(argc, argv);
    switch (arguments.action) {
        case Arguments::Action::Help:
            std::fputs(kHelp, stdout);
            return 0;
        case Arguments::Action::Version:
            std::printf("zorvaneseo %s\n", zv::kVersion.toUtf8().constData());
            return 0;
        case Arguments::Action::Error:
            std::fprintf(stderr, "zorvaneseo：%s\n用 zorvaneseo --help 查看用法\n",
                         arguments.error.toUtf8().constData());
            return kUsageError;
        case Arguments::Action::Unregister: {
            // Only a core application is built, so unregistering works even where no window can
            // open.
            QCoreApplication tools(argc, argv);
            return zv::platform::unregisterComponents(zv::programFolder()) ? 0 : 1;
        }
        case Arguments::Action::Start:
            break;
    }
    // Checked only after the early actions, so help and version still work in a terminal without a
    // display.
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
    // Each client built gets default fetch limits and the cancel flag its caller shares with it.
    context.makeHttpClient = [](std::shared_ptr<std::atomic<bool>> cancelled) {
        return std::make_shared<zv::web::CurlHttpClient>(zv::web::FetchLimits{}, cancelled);
    };
    context.openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    context.chooseFile = zv::shell::askWithFileDialog;
    // One window per library: a later start hands its files to the first.
    const QString library = zv::libraryPath(context.programFolder);
    const QString runtime = zv::shell::SingleInstance::defaultRuntimeFolder();
    const auto instance = zv::shell::SingleInstance::claim(library, runtime);
    // No claim means another start holds this library. If handing over the files also fails, the
    // other window is taken as unresponsive, and this start ends with 1.
    if (!instance) {
        if (zv::shell::SingleInstance::handOver(library, runtime, arguments.files))
            return 0;
        messages.inform(zv::kErrorTitle,
                        QStringLiteral("另一个窗口正在使用词库 %1，但没有响应。\n"
                                       "请关闭它，然后再启动本程序。")
                            .arg(library),
                        zv::MessageIcon::Critical);
        return 1;
    }
    zv::shell::Startup startup(context);
    // Connected before the event loop runs, so files from later starts reach the open window
    // through activate.
    QObject::connect(instance.get(), &zv::shell::SingleInstance::activated, &app,
                     [&startup](const QStringList& files) { startup.activate(files); });
    startup.openWhenShown(arguments.files);
    startup.start();
    return app.exec();
}
