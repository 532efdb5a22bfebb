#pragma once

#include <QString>

namespace zv {

inline const QString kVersion = QStringLiteral(ZV_VERSION);

// The folder that holds the running executable.
QString programFolder();

// data/LikeWords.db under the given program folder: the library of a
// portable program folder (an unpacked or copied folder, or one carried over
// from Windows), used whenever it is there.
QString databasePath(const QString& programFolder);

// Whether the program is installed: its read-only data lies in
// ../share/zorvaneseo beside the folder of its executable (/usr/bin and
// /usr/share/zorvaneseo).
bool isInstalled(const QString& programFolder);
// Where the program's read-only data lies: ../share/zorvaneseo installed,
// else data/ of the program folder (a build tree, a portable folder).
QString programDataFolder(const QString& programFolder);
// The word library supplied with the program, copied to the user's folder on
// the first start: LikeWords.db of the installed data, or supplied/ of a
// build tree.
QString suppliedLibraryPath(const QString& programFolder);
// The user's own library: $XDG_DATA_HOME/zorvaneseo/LikeWords.db (by default
// ~/.local/share/zorvaneseo/).
QString userLibraryPath();
// The library the window and the command line use: the program folder's
// own when it holds one (the portable way), else the user's.
QString libraryPath(const QString& programFolder);
// When the library to use is the user's and is not there yet, makes it from
// the supplied one; an existing file is never written. Returns the library's
// path. Throws FileError when the copy cannot be made.
QString prepareLibraryPath(const QString& programFolder);
// A name for a file of the user's own that stands for the file at `path`
// (a compiled library, a checked note, a window's socket): the same for
// every way of naming that file (links resolved, relative paths made
// absolute), made of hex digits only.
QString nameForPath(const QString& path);
// The user's cache folder of the program: $XDG_CACHE_HOME/zorvaneseo.
QString userCacheFolder();

// Where the first start leaves its marker: data/wins.ini of a portable
// folder, else in the user's state folder ($XDG_STATE_HOME/zorvaneseo).
QString firstStartMarkerPath(const QString& programFolder);

// The word segmentation dictionary and its phrase dictionary, compiled at
// build time, among the program's read-only data.
QString segmentDictionaryPath(const QString& programFolder);
QString segmentPhrasesPath(const QString& programFolder);

}  // namespace zv
