#pragma once

#include "store/PairText.h"
#include "store/Rows.h"
#include "util/TextCodec.h"

#include <QByteArray>
#include <vector>

// Writing the word library as a text file that reads back as the same pairs.
namespace zv::store {

struct ExportOptions {
    PairForm form = PairForm::Arrow;
    TextEncoding encoding = TextEncoding::Utf8;
    LineBreaks lineBreaks = LineBreaks::Lf;
};

struct ExportProblem {
    std::size_t row = 0;  // from 1, in the library's row order
    FieldText word;
    FieldText replacement;
    QString problem;
};

struct ExportResult {
    QByteArray bytes;  // empty when there are problems: nothing is written wrong
    std::vector<ExportProblem> problems;
};

// All pairs in row order, one a line, each line ended by the chosen break.
// A pair the form or the encoding cannot hold makes a problem instead.
ExportResult exportPairs(const std::vector<ContentRow>& rows, const ExportOptions& options);

// Every problem, one a line: "第 3 行 原词 → 替换词：原词含有…".
QString exportProblemsReport(const std::vector<ExportProblem>& problems);

}  // namespace zv::store
