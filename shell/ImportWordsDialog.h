#pragma once

#include "shell/FileTaskDialog.h"
#include "store/Store.h"
#include "store/WordImport.h"

#include <optional>

class QComboBox;
class QRadioButton;

namespace zv::shell {

// 导入词库: a text file of word pairs into the library. The dialog shows what
// will happen before anything is written: pairs to add, duplicates skipped or
// replaced, bad lines by number (all of them can be saved); 导入 then writes
// it all in one transaction.
class ImportWordsDialog : public FileTaskDialog {
    Q_OBJECT

public:
    ImportWordsDialog(store::Store& store, Messages& messages, FileChooser chooseFile,
                      QWidget* parent = nullptr);

    // Reads the file in the field and shows its plan.
    void planFromFile();
    // The 导入 button: writes the plan and closes the dialog.
    void import();

private:
    store::ImportOptions options() const;
    void forgetPlan();
    void showPlan();
    void showBadLines();

    store::Store& store_;
    QComboBox* formBox_;
    QComboBox* encodingBox_;
    QRadioButton* replaceExisting_;
    std::optional<store::ImportPlan> plan_;
    QString plannedPath_;  // the file the plan was read from
};

// Where the bad lines of an import file are saved unless the user says
// otherwise: beside it, "词库-问题行.txt" for 词库.txt.
QString badLinesFileFor(const QString& importFile);

}  // namespace zv::shell
