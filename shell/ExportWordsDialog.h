#pragma once

#include "shell/FileTaskDialog.h"
#include "store/Store.h"
#include "store/WordExport.h"

class QCheckBox;
class QComboBox;

namespace zv::shell {

// 导出词库: every pair, in the library's row order, to a text file in a form,
// an encoding and a line break of the user's choosing. Pairs the choice
// cannot hold are listed, and nothing is written until the user picks one
// that holds them all. A file already there is replaced only after 是,
// however its name was given.
class ExportWordsDialog : public FileTaskDialog {
    Q_OBJECT

public:
    ExportWordsDialog(store::Store& store, Messages& messages, FileChooser chooseFile,
                      QWidget* parent = nullptr);

    // The 导出 button.
    void exportToFile();

private:
    store::ExportOptions options() const;
    void tell(const store::ExportResult& result);

    store::Store& store_;
    QComboBox* formBox_;
    QComboBox* encodingBox_;
    QComboBox* lineBreakBox_;
    QCheckBox* skipUnwritable_;
};

}  // namespace zv::shell
