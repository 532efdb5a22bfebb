/*
 * Works out where the program's data, the user's word library, the cache and the first-start
 * marker live, by the layout found around the program folder. An installed layout has a
 * ../share/zorvaneseo folder beside it and takes its supplied data from there. A portable one has
 * data/LikeWords.db inside it and keeps its library there. Otherwise the library lives in the
 * user's data folder, and prepareLibraryPath copies the supplied one there on first use.
 */
#include "util/ProgramFolder.h"

#include "util/Files.h"

#include <unistd.h>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <cerrno>

namespace zv {

namespace {

// The supplied library is a few hundred KB; far more is no library of ours.
constexpr qint64 kMaxSuppliedBytes = qint64(256) << 20;

QString installedDataFolder(const QString& programFolder) {
    // cleanPath folds the "..", so a program in /usr/bin gives /usr/share/zorvaneseo.
    return QDir::cleanPath(programFolder + u"/../share/zorvaneseo");
}

bool isPortable(const QString& programFolder) {
    // Being portable decides where libraryPath and firstStartMarkerPath point.
    return QFileInfo::exists(databasePath(programFolder));
}

// $XDG_STATE_HOME, which Qt 6.4 does not know yet.
QString userStateFolder() {
    const QString state = qEnvironmentVariable("XDG_STATE_HOME");
    // An unset, empty or relative value falls back to ~/.local/state.
    return QDir::isAbsolutePath(state) ? state : QDir::homePath() + u"/.local/state";
}

// Copies the supplied library to `target` unless a file is there by then:
// written whole under a name of its own, then linked to the target, which
// fails rather than replace a library another start made meanwhile.
void copyWithoutReplacing(const QString& supplied, const QString& target) {
    const QByteArray bytes = readWholeFile(supplied, kMaxSuppliedBytes, FileKinds::RegularOnly);
    // The process id keeps two starts running at once from writing one staging file.
    const QString staged = target + QStringLiteral(".new-%1").arg(::getpid());
    writeFileAtomically(staged, bytes);
    // link, unlike a rename, fails with EEXIST instead of replacing a target that already exists.
    const int error =
        ::link(QFile::encodeName(staged).constData(), QFile::encodeName(target).constData()) == 0
            ? 0
            : errno;
    ::unlink(QFile::encodeName(staged).constData());
    // EEXIST means another start made the library first, and that one is kept. The staging file is
    // removed in every case.
    if (error != 0 && error != EEXIST)
        throw FileError(FileError::Kind::System, target,
                        QStringLiteral("无法创建词库（%1）。").arg(systemErrorText(error)), error);
}

}  // namespace

QString programFolder() {
    return QCoreApplication::applicationDirPath();
}

QString databasePath(const QString& programFolder) {
    return programFolder + u"/data/LikeWords.db";
}

bool isInstalled(const QString& programFolder) {
    return QFileInfo(installedDataFolder(programFolder)).isDir();
}

QString programDataFolder(const QString& programFolder) {
    if (isInstalled(programFolder))
        return installedDataFolder(programFolder);
    return programFolder + u"/data";
}

QString suppliedLibraryPath(const QString& programFolder) {
    if (isInstalled(programFolder))
        return installedDataFolder(programFolder) + u"/LikeWords.db";
    return programFolder + u"/supplied/LikeWords.db";
}

QString userLibraryPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           u"/zorvaneseo/LikeWords.db";
}

QString libraryPath(const QString& programFolder) {
    return isPortable(programFolder) ? databasePath(programFolder) : userLibraryPath();
}

QString prepareLibraryPath(const QString& programFolder) {
    const QString path = libraryPath(programFolder);
    if (QFileInfo::exists(path) || isPortable(programFolder))
        return path;
    const QString folder = QFileInfo(path).path();
    // mkpath also succeeds when the folder is already there.
    if (!QDir().mkpath(folder))
        throw FileError(FileError::Kind::System, folder,
                        QStringLiteral("无法创建词库文件夹。请检查这个文件夹的权限。"));
    const QString supplied = suppliedLibraryPath(programFolder);
    if (!QFileInfo::exists(supplied))
        throw FileError(
            FileError::Kind::System, supplied,
            QStringLiteral("找不到本程序自带的词库，无法创建您的词库。请重新安装本程序。"));
    copyWithoutReplacing(supplied, path);
    return path;
}

QString nameForPath(const QString& path) {
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    // canonicalFilePath is empty for a path that does not exist, so the absolute path is hashed
    // then. When the file exists, links are followed, so two paths to it get one name.
    const QByteArray key = (canonical.isEmpty() ? info.absoluteFilePath() : canonical).toUtf8();
    // 32 hex digits, the first 16 bytes of the SHA-256.
    return QString::fromLatin1(
        QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(32));
}

QString userCacheFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + u"/zorvaneseo";
}

QString firstStartMarkerPath(const QString& programFolder) {
    // A portable copy keeps the marker beside its database. Otherwise the marker goes under the
    // user's state folder.
    if (isPortable(programFolder))
        return programFolder + u"/data/wins.ini";
    return userStateFolder() + u"/zorvaneseo/wins.ini";
}

QString segmentDictionaryPath(const QString& programFolder) {
    return programDataFolder(programFolder) + u"/segment.dict";
}

QString segmentPhrasesPath(const QString& programFolder) {
    return programDataFolder(programFolder) + u"/segment-phrases.dict";
}

}  // namespace zv
