#include "util/ProgramFolder.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace zv {

QString programFolder() {
    return QCoreApplication::applicationDirPath();
}

QString databasePath(const QString& programFolder) {
    return programFolder + u"/data/LikeWords.db";
}

QString segmentDictionaryPath(const QString& programFolder) {
    return programFolder + u"/data/segment.dict";
}

QString segmentPhrasesPath(const QString& programFolder) {
    return programFolder + u"/data/segment-phrases.dict";
}

bool isInstalled(const QString& programFolder) {
    return QFileInfo(programFolder + u"/../share/zorvaneseo").isDir();
}

}  // namespace zv
