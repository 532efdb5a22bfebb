#pragma once

#include "store/WordImport.h"

#include <QString>
#include <functional>
#include <memory>

class QComboBox;
class QHBoxLayout;
class QLineEdit;
class QProgressDialog;
class QWidget;

// Pieces the program's own dialogs share.
namespace zv::shell {

// A file field with a 浏览… button beside it. The button asks with the
// desktop's file dialog, to open a file or (`forSaving`) to save one.
struct FileRow {
    QHBoxLayout* layout;
    QLineEdit* field;
};
FileRow fileRow(QWidget* dialog, const QString& title, const QString& filter, bool forSaving);

// A combo box of the word list forms, optionally led by "自动判断".
QComboBox* pairFormBox(QWidget* parent, bool withAutomatic);

// A long job's progress, shown with a cancel button once it takes longer
// than a moment. The callback hands it to the store's jobs; it returns false
// once the user cancelled.
class ProgressShown {
public:
    ProgressShown(QWidget* parent, const QString& label);
    ~ProgressShown();
    store::Progress callback();

private:
    std::unique_ptr<QProgressDialog> dialog_;
};

}  // namespace zv::shell
