#pragma once

#include <QString>
#include <optional>
#include <vector>

namespace zv::rewrite {

// One article of a batch: the file read and the file its rewrite goes to.
struct BatchTarget {
    QString input;
    QString output;
};

// Why a batch must not start, or nothing when it may. A batch is refused
// before anything is written when an output would be one of the inputs (the
// same file however it is reached: through a symbolic link, a hard link, or
// an output folder that is the input folder) or the word library itself. An
// output that is a symbolic link to any other file is fine: the write
// replaces the link, never its target.
std::optional<QString> overwriteConflict(const std::vector<BatchTarget>& targets,
                                         const QString& databasePath);

}  // namespace zv::rewrite
