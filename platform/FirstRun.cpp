#include "platform/FirstRun.h"

#include "platform/CommandRunner.h"
#include "util/ProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>

namespace zv::platform {

namespace {

QString dataPath(const QString& programFolder, const char* name) {
    return programFolder + u"/data/" + QString::fromLatin1(name);
}

// A desktop entry's Exec value: the program in double quotes, with the
// characters the format reserves escaped, a percent sign doubled so it is no
// field code, then escaped once more as a string value (line breaks too).
QString execValue(const QString& program) {
    QString quoted;
    for (QChar c : program) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    quoted.replace(u'%', QStringLiteral("%%"));
    quoted.replace(u'\\', QStringLiteral("\\\\"));
    quoted.replace(u'\n', QStringLiteral("\\n"));
    quoted.replace(u'\r', QStringLiteral("\\r"));
    return u'"' + quoted + u'"';
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

QString stagingTemplate() {
    const QString temporary = QDir::tempPath();
    return (temporary.contains(u' ') ? QStringLiteral("/tmp") : temporary) +
           QStringLiteral("/zorvaneseo-XXXXXX");
}

QString userDataFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

QString launcherFor(const QString& programFolder) {
    const QString program = programFolder + u"/zorvaneseo";
    if (!program.contains(u'%'))
        return program;
    // A "%" must stand as "%%" in the entry, and GLib's launchers then look
    // for a file of that literal name and reject the entry. A link of a name
    // without "%" leads to the program instead.
    const QString link = userDataFolder() + u"/zorvaneseo/zorvaneseo";
    QDir().mkpath(QFileInfo(link).path());
    QFile::remove(link);
    return QFile::link(program, link) ? link : program;
}

}  // namespace

// The user's own desktop folders, also when the program runs as root: a
// program folder of the user's registers for that user only.
QStringList registrationCommands(const QString& stagingFolder) {
    return {
        QStringLiteral("xdg-icon-resource install --mode user --novendor --size 128 ") +
            quotedArgument(stagingFolder + u"/zorvaneseo.png") + QStringLiteral(" zorvaneseo"),
        QStringLiteral("xdg-desktop-menu install --mode user --novendor --noupdate ") +
            quotedArgument(stagingFolder + u"/zorvaneseo.desktop"),
        QStringLiteral("xdg-desktop-menu forceupdate --mode user"),
    };
}

bool unregisterComponents(const QString& programFolder) {
    const QList<QStringList> commands{
        {QStringLiteral("xdg-desktop-menu"), QStringLiteral("uninstall"), QStringLiteral("--mode"),
         QStringLiteral("user"), QStringLiteral("zorvaneseo.desktop")},
        {QStringLiteral("xdg-icon-resource"), QStringLiteral("uninstall"), QStringLiteral("--mode"),
         QStringLiteral("user"), QStringLiteral("--size"), QStringLiteral("128"),
         QStringLiteral("zorvaneseo")},
    };
    bool done = true;
    for (const QStringList& command : commands) {
        QProcess tool;
        tool.start(command.first(), command.mid(1));
        if (!tool.waitForFinished(60000) || tool.exitStatus() != QProcess::NormalExit ||
            tool.exitCode() != 0) {
            std::fprintf(stderr, "zorvaneseo：%s 没有完成：%s\n", qPrintable(command.first()),
                         tool.readAllStandardError().constData());
            done = false;
        }
    }
    QFile::remove(userDataFolder() + u"/zorvaneseo/zorvaneseo");  // the launcher link, if any
    QFile::remove(firstStartMarkerPath(programFolder));
    return done;
}

QByteArray markerContent() {
    const char* const lines[] = {
        "[General]",
        "Locale=en_us",
        "ForceDictionary=false",
        "MoxPluginsPath=apd/moxplugins",
        "BitmapsPath=zorvane/shared_assets/bitmaps",
        "AssetsPath=zorvane/shared_assets",
        "PrimaryFontName=Myriad Web Pro",
        "PrimaryFontSize=9",
        "SmallFontName=Myriad Web Pro",
        "SmallFontSize=7",
        "PSPluginPath=apd\\plugins;Plug-Ins",
        "ProductKey=",
        "UseCommonACR=true",
        "LocaleRegistryKey=HKCU;Software\\zorvane\\Preferences;Language;HKLM;SOFTWARE\\zorvane\\"
        "DefaultLanguage;zorvaneProductLanguage",
    };
    QByteArrayList joined;
    for (const char* line : lines)
        joined << QByteArray(line);
    return '"' + joined.join("\r\n") + "\"\r\n";
}

QByteArray desktopEntry(const QString& program) {
    return (QStringLiteral("[Desktop Entry]\n"
                           "Type=Application\n"
                           "Name=ZorvaneSEO伪原创\n"
                           "Comment=把文章改写成伪原创\n"
                           "Exec=") +
            execValue(program) +
            QStringLiteral("\n"
                           "Icon=zorvaneseo\n"
                           "Terminal=false\n"
                           "Categories=Office;Utility;\n"))
        .toUtf8();
}

QString installedMenuEntry() {
    return userDataFolder() + u"/applications/zorvaneseo.desktop";
}

void registerComponentsOnFirstRun(const QString& programFolder, Messages& messages) {
    // An installed program's package put its menu entry and icons in place.
    if (isInstalled(programFolder))
        return;
    const QFileInfo marker(firstStartMarkerPath(programFolder));
    if (marker.isFile())
        return;
    // The desktop tools split the paths they are given at spaces; they get
    // copies in a folder whose path has none.
    const QTemporaryDir staging(stagingTemplate());
    writeFile(staging.filePath(QStringLiteral("zorvaneseo.desktop")),
              desktopEntry(launcherFor(programFolder)));
    QFile::copy(dataPath(programFolder, "zorvaneseo.png"),
                staging.filePath(QStringLiteral("zorvaneseo.png")));
    CommandRunner runner(messages);
    bool allStarted = true;
    for (const QString& command : registrationCommands(staging.path())) {
        runner.setCommandLine(command);
        runner.execute({});
        allStarted = allStarted && runner.started();
    }
    // Without the menu entry the next start tries again; but when a tool is
    // missing, trying again would only repeat the runner's messages.
    if (QFileInfo::exists(installedMenuEntry()) || !allStarted) {
        QDir().mkpath(marker.path());
        writeFile(marker.filePath(), markerContent());
    }
}

}  // namespace zv::platform
