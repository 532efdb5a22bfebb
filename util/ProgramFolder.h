#pragma once

#include <QString>

namespace zv {

inline const QString kVersion = QStringLiteral(ZV_VERSION);

// The folder that holds the running executable. Every file of the program
// lies under its data/ folder.
QString programFolder();

// data/LikeWords.db under the given program folder.
QString databasePath(const QString& programFolder);

// data/segment.dict under the given program folder: the word segmentation
// dictionary, compiled at build time.
QString segmentDictionaryPath(const QString& programFolder);
// data/segment-phrases.dict under the given program folder: the phrase
// dictionary of word segmentation, compiled at build time.
QString segmentPhrasesPath(const QString& programFolder);

// Whether the program was installed by its package: its read-only data then
// lies in ../share/zorvaneseo beside the folder of the executables, and the
// package, not the program, puts it into the desktop's menu.
bool isInstalled(const QString& programFolder);

}  // namespace zv
