#include "platform/FirstRun.h"

#include "platform/DOSOutputs.h"

#include <QFile>
#include <QFileInfo>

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

}  // namespace

// The user's own desktop folders, also when the program runs as root: a
// program folder of the user's registers for that user only.
QStringList registrationCommands(const QString& programFolder) {
    return {
        QStringLiteral("xdg-icon-resource install --mode user --novendor --size 128 ") +
            quotedArgument(dataPath(programFolder, "zorvaneseo.png")) +
            QStringLiteral(" zorvaneseo"),
        QStringLiteral("xdg-desktop-menu install --mode user --novendor --noupdate ") +
            quotedArgument(dataPath(programFolder, "zorvaneseo.desktop")),
        QStringLiteral("xdg-desktop-menu forceupdate --mode user"),
    };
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

QByteArray desktopEntry(const QString& programFolder) {
    return (QStringLiteral("[Desktop Entry]\n"
                           "Type=Application\n"
                           "Name=ZorvaneSEO伪原创\n"
                           "Comment=把文章改写成伪原创\n"
                           "Exec=") +
            execValue(programFolder + u"/zorvaneseo") +
            QStringLiteral("\n"
                           "Icon=zorvaneseo\n"
                           "Terminal=false\n"
                           "Categories=Office;Utility;\n"))
        .toUtf8();
}

void registerComponentsOnFirstRun(const QString& programFolder, Messages& messages) {
    const QFileInfo marker(dataPath(programFolder, "wins.ini"));
    if (marker.isFile())
        return;
    // The entry points at this program folder, so it is written here and now.
    writeFile(dataPath(programFolder, "zorvaneseo.desktop"), desktopEntry(programFolder));
    DOSOutputs objDOS(messages);
    for (const QString& command : registrationCommands(programFolder)) {
        objDOS.setCommandLine(command);
        objDOS.ExecuteCommand({});
    }
    writeFile(marker.filePath(), markerContent());
}

}  // namespace zv::platform
