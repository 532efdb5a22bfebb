#pragma once

#include "rewrite/SegmentDictionary.h"
#include "rewrite/WordBoundaries.h"

#include <QString>
#include <QStringView>
#include <memory>

namespace zv::rewrite {

// Finds the word boundaries of Chinese text. A position is a boundary only
// where each of two judges, or three, puts one:
//   - ICU's dictionary word break iterator for Chinese, which alone cuts
//     words such as 许可|证, 管理|员, 文|档;
//   - the route that jieba (without its HMM) takes through its dictionary:
//     in each run of the characters jieba segments (CJK ideographs U+4E00
//     to U+9FD5, ASCII letters and digits, and + # & . _ % -), the split
//     into dictionary words whose log probabilities add up to the most, a
//     character that starts no word being a word of its own. Outside those
//     runs jieba cuts between every two characters, so there ICU's
//     boundaries stand.
//   - given a phrase dictionary (friso's lexicons), the same route through
//     its words, which all count alike: the fewest, longest words. Its
//     lexicons hold set phrases (开发过程, 不可预见) that readers take as one
//     word; a replacement inside one reads as badly as one inside a word.
// None ever cuts a surrogate pair or CR LF.
//
// One segmenter may serve any number of threads at once.
class WordSegmenter {
public:
    // Maps the compiled dictionaries (data/segment.dict and
    // data/segment-phrases.dict of the program folder; without a phrase
    // dictionary, two judges) and prepares ICU's iterator. Throws
    // SegmenterError when a file is missing or damaged, or ICU has no word
    // break iterator for Chinese: ICU alone is too weak to stand in.
    explicit WordSegmenter(const QString& dictionaryFile, const QString& phraseFile = {});
    ~WordSegmenter();
    WordSegmenter(const WordSegmenter&) = delete;
    WordSegmenter& operator=(const WordSegmenter&) = delete;

    // The boundaries of `text`. A long text is cut after line breaks, where
    // both judges always put a boundary, into parts for up to `threads`
    // threads (0: one per core); the result is the same for any number.
    // Throws SegmenterError when the dictionary proves damaged.
    WordBoundaries boundaries(QStringView text, unsigned threads = 0) const;

    const QString& dictionaryFile() const { return dictionary_.path(); }

private:
    struct Icu;

    void segmentPart(QStringView part, qsizetype offset, WordBoundaries& out) const;

    SegmentDictionary dictionary_;
    std::unique_ptr<const SegmentDictionary> phrases_;  // null: none
    std::unique_ptr<Icu> icu_;
};

// The segmenter of a program folder's dictionaries, made on first use and
// kept for the process: the window and a batch's articles share one. Throws
// SegmenterError as the constructor does, and tries again at the next call.
std::shared_ptr<const WordSegmenter> programSegmenter(const QString& programFolder);

}  // namespace zv::rewrite
