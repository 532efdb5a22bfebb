#pragma once

#include "rewrite/Random.h"
#include "rewrite/Spans.h"

#include <QString>
#include <QStringView>
#include <array>
#include <vector>

namespace zv::rewrite {

// One keyword row of the settings panel as its fields read, untrimmed.
struct KeywordRow {
    QString keyword;
    QString link;
};
using KeywordRows = std::array<KeywordRow, 5>;

// Whether some keyword field holds more than spaces.
bool anyKeyword(const KeywordRows& rows);

// The number of insertions for U full-width commas at frequency N:
// floor(U / N) + 1, none below two commas. N below 1 counts as 1.
int insertionCount(qsizetype commas, double frequency);

// Where the keyword phase put the keyword in.
class KeywordInsertions {
public:
    int count = 0;
    // Notes an insertion of `length` units at `at` in the text as it was
    // just before it.
    void note(qsizetype at, qsizetype length);
    // The insertions as edits of the text before the phase: one for each
    // place, insertions that ran together joined.
    std::vector<Edit> edits() const;

private:
    struct Block {
        qsizetype now;     // where it starts in the text as it is now
        qsizetype before;  // where it went in the text before the phase
        qsizetype length;
    };
    std::vector<Block> blocks_;  // in text order
};

// The keyword phase once some keyword is set: draws one non-empty keyword
// field (rows 0 to 4 uniformly, drawing again on an empty one) and inserts its
// untrimmed text as a clause of its own after full-width commas drawn at
// random, insertionCount times. Notes where, when asked.
// No keyword goes inside one of `protectedStretches`: a comma there is passed
// over for the next one.
QString insertKeyword(QStringView text, const KeywordRows& rows, double frequency,
                      RandomSource& random, KeywordInsertions* made = nullptr,
                      const std::vector<TextRange>& protectedStretches = {});

// "<a href=" + link + " target=_blank>" + keyword + "</a>".
QString keywordLink(QStringView keyword, QStringView link);

// Every occurrence of each configured keyword turned into its link, rows 1 to
// 5 in turn over the whole text; rows with an empty keyword or link (trimmed)
// are skipped.
QString withKeywordLinks(QString text, const KeywordRows& rows);

}  // namespace zv::rewrite
