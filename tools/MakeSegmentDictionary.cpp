// Compiles jieba's word dictionary into the file the word segmenter maps,
// at build time.
//
//   zv-make-segment-dictionary DICT.txt OUT.dict
//
// DICT.txt holds one "word frequency [tag]" a line in UTF-8, as Debian's
// python3-jieba ships it.
#include "rewrite/SegmentDictionary.h"
#include "util/Files.h"

#include <QString>
#include <cstdio>
#include <stdexcept>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s DICT.txt OUT.dict\n", argv[0]);
        return 2;
    }
    const QString source = QString::fromLocal8Bit(argv[1]);
    const QString target = QString::fromLocal8Bit(argv[2]);
    try {
        // jieba's dictionary is about 5 MB; far more is not a dictionary.
        const QByteArray text = zv::readWholeFile(source, qint64(256) << 20);
        zv::writeFileAtomically(target, zv::rewrite::SegmentDictionary::compile(text),
                                zv::Flush::Later);
    } catch (const zv::FileError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    } catch (const std::invalid_argument& e) {
        std::fprintf(stderr, "%s: %s\n", argv[1], e.what());
        return 1;
    }
    return 0;
}
