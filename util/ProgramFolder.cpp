#include "util/ProgramFolder.h"

#include <QCoreApplication>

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

}  // namespace zv
