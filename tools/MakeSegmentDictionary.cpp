// Compiles the word segmentation dictionaries into the files the word
// segmenter maps, at build time.
//
//   zv-make-segment-dictionary DICT.txt OUT.dict
//   zv-make-segment-dictionary --phrases OUT.dict LEXICON.lex...
//
// DICT.txt holds one "word frequency [tag]" a line in UTF-8, as Debian's
// python3-jieba ships it. A lexicon holds one "word[/synonyms...]" a line
// in UTF-8, as Debian's friso-dict ships it; its words all count alike, so
// that the route through them is the one of the fewest, longest words.
#include "rewrite/SegmentDictionary.h"
#include "util/Files.h"

#include <QList>
#include <QString>
#include <QStringDecoder>
#include <cstdio>
#include <stdexcept>

namespace {

// Far more than a dictionary or a lexicon of words is not one.
constexpr qint64 kMaxSourceBytes = qint64(256) << 20;

// The lexicons' words as "word 1" lines; a word that is not clean UTF-8 or
// holds a space is left out.
QByteArray phraseLines(int count, char** lexicons) {
    QByteArray lines;
    for (int i = 0; i < count; ++i) {
        const QByteArray text =
            zv::readWholeFile(QString::fromLocal8Bit(lexicons[i]), kMaxSourceBytes);
        for (const QByteArray& line : text.split('\n')) {
            const qsizetype slash = line.indexOf('/');
            const QByteArray word = (slash < 0 ? line : line.first(slash)).trimmed();
            QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            const bool clean = !QString(utf8(word)).isEmpty() && !utf8.hasError();
            if (!clean || word.contains(' ') || word.contains('\t'))
                continue;
            lines += word + " 1\n";
        }
    }
    return lines;
}

}  // namespace

int main(int argc, char** argv) {
    const bool phrases = argc >= 4 && QByteArrayView(argv[1]) == "--phrases";
    if (!phrases && argc != 3) {
        std::fprintf(stderr,
                     "usage: %s DICT.txt OUT.dict\n       %s --phrases OUT.dict LEXICON...\n",
                     argv[0], argv[0]);
        return 2;
    }
    const char* source = phrases ? argv[3] : argv[1];
    const QString target = QString::fromLocal8Bit(argv[2]);
    try {
        const QByteArray text =
            phrases ? phraseLines(argc - 3, argv + 3)
                    : zv::readWholeFile(QString::fromLocal8Bit(source), kMaxSourceBytes);
        zv::writeFileAtomically(target, zv::rewrite::SegmentDictionary::compile(text),
                                zv::Flush::Later);
    } catch (const zv::FileError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    } catch (const std::invalid_argument& e) {
        std::fprintf(stderr, "%s: %s\n", source, e.what());
        return 1;
    }
    return 0;
}
