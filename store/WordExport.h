#pragma once

#include "store/PairText.h"
#include "store/Rows.h"
#include "util/TextCodec.h"

#include <QByteArray>
#include <vector>

// Writing the word library as a text file that reads back as the same pairs.
namespace zv::store {

class Store;

struct ExportOptions {
    PairForm form = PairForm::Arrow;
    TextEncoding encoding = TextEncoding::Utf8;
    LineBreaks lineBreaks = LineBreaks::Lf;
    // Leave out the pairs that cannot be written (and name them) rather than
    // write nothing.
    bool skipUnwritable = false;
};

struct ExportProblem {
    std::size_t row = 0;  // from 1, in the library's row order
    FieldText word;
    FieldText replacement;
    QString problem;
    bool anyForm = false;  // no form or encoding can hold the pair
};

struct ExportResult {
    bool complete = false;  // the bytes are the file; false when problems stop the export
    QByteArray bytes;
    std::size_t written = 0;              // pairs in the bytes
    std::vector<ExportProblem> problems;  // the pairs left out, when skipping
};

// All pairs in row order, one a line, each line ended by the chosen break.
// A pair the form or the encoding cannot hold makes a problem instead: a
// value without text (NULL or empty), with a line break, with spaces at
// either end, or starting U+FEFF, in any form; a word holding the separator,
// or a file that reading would take for another form or encoding, in this
// form; a character the encoding lacks. Problems stop the export unless the
// options skip such pairs.
ExportResult exportPairs(const std::vector<ContentRow>& rows, const ExportOptions& options);

// Exports the library into a file, written whole or not at all. The
// library's own file (or its journal) is refused: exporting over it would
// lose the library. Throws StoreError and FileError.
ExportResult exportLibrary(const Store& store, const QString& path, const ExportOptions& options);

// The problems, one a line: "第 3 行 原词 → 替换词：原词含有…", line breaks and
// tabs in values shown as \r, \n and \t. At most `limit` lines, then a count.
QString exportProblemsReport(const std::vector<ExportProblem>& problems, std::size_t limit = 0);
// Whether every problem is one no form or encoding can help.
bool onlyUnwritableInAnyForm(const std::vector<ExportProblem>& problems);

}  // namespace zv::store
