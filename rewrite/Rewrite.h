#pragma once

#include "rewrite/Keywords.h"
#include "rewrite/Random.h"
#include "rewrite/RewriteOptions.h"
#include "rewrite/Substitution.h"
#include "rewrite/WordSegmenter.h"

#include <QString>
#include <memory>

namespace zv::rewrite {

// One article's rewrite: the article, the options, and how it is shown.
struct RewriteRequest {
    QString source;  // the article, CR LF breaks
    RewriteOptions options;
    bool htmlView = false;          // the output is shown as HTML
    unsigned threads = 0;           // threads a long text's substitution may use; 0: one per core
    ProtectedWords protectedWords;  // 保护词: their occurrences in the article stay as they are
    // Rewriting by words (按词替换) with the boundaries this segmenter finds
    // in the article as substitution sees it; null: the plain way.
    std::shared_ptr<const WordSegmenter> segmenter;
};

struct RewriteResult {
    enum class Outcome {
        Done,       // rendered in the current view
        NoKeyword,  // keyword insertion is on and no keyword is set: the
                    // output holds the substituted text, unrendered
    };
    Outcome outcome = Outcome::Done;
    QString output;  // what the output editor holds afterwards

    // From rewriteTraced: the rewritten text as the text view shows
    // it (the output itself in text view), the replacements and keywords in
    // it, and their figures. Their source positions refer to the article
    // after tag stripping. Whether the rewrite went by words, and what it
    // left alone for that, is in the figures always.
    QString textView;
    Spans spans;
    RewriteFigures figures;
    QString article;  // the article the spans' sources refer to
};

// The rewrite from the source text to the output editor's text:
// tag stripping, substitution (whole text or per clause), the keyword phase
// and rendering in the current view. Every text that the operation puts into
// the output editor passes through the editor's line-break rule, so the
// result is what the editor shows. Throws MissingReplacementError, and
// SegmenterError when rewriting by words finds the segmentation dictionary
// damaged; any other failure (memory) goes to the caller as well.
RewriteResult rewrite(RewriteRequest request, const SubstitutionLibrary& library,
                      RandomSource& random);

// The same operation, telling what it put where: the spans of every
// replacement and keyword carried through each step, the text view and the
// figures. Its output and draws are rewrite()'s.
RewriteResult rewriteTraced(RewriteRequest request, const SubstitutionLibrary& library,
                            RandomSource& random);

// What the user is told of a library row that has no replacement, before
// what it means where it happened.
QString missingReplacementMessage(const QString& word);

}  // namespace zv::rewrite
