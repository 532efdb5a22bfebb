#pragma once

#include "store/WordLibrary.h"
#include "util/Messages.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;

namespace zv::shell {

// 导出词库: every pair, in the library's row order, to a text file in a form,
// an encoding and a line break of the user's choosing. Pairs the choice
// cannot hold are listed, and nothing is written until the user picks one
// that holds them all.
class ExportWordsDialog : public QDialog {
    Q_OBJECT

public:
    ExportWordsDialog(store::WordLibrary& library, Messages& messages, QWidget* parent = nullptr);

    // The 导出 button.
    void exportToFile();

private:
    store::WordLibrary& library_;
    Messages& messages_;
    QLineEdit* fileField_;
    QComboBox* formBox_;
    QComboBox* encodingBox_;
    QComboBox* lineBreakBox_;
    QCheckBox* skipUnwritable_;
    QPlainTextEdit* problems_;
};

}  // namespace zv::shell
