#pragma once

#include "store/WordImport.h"
#include "store/WordLibrary.h"
#include "util/Messages.h"

#include <QDialog>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace zv::shell {

// 导入词库: a text file of word pairs into the library. The dialog shows what
// will happen before anything is written: pairs to add, duplicates skipped or
// replaced, bad lines by number (all of them can be saved); 导入 then writes
// it all in one transaction.
class ImportWordsDialog : public QDialog {
    Q_OBJECT

public:
    ImportWordsDialog(store::WordLibrary& library, Messages& messages, QWidget* parent = nullptr);

    // Reads the file in the field and shows its plan.
    void planFromFile();
    // The 导入 button: writes the plan and closes the dialog.
    void import();

private:
    store::ImportOptions options() const;
    void showPlan();
    void saveBadLines();

    store::WordLibrary& library_;
    Messages& messages_;
    QLineEdit* fileField_;
    QComboBox* formBox_;
    QComboBox* encodingBox_;
    QRadioButton* replaceExisting_;
    QLabel* summary_;
    QPlainTextEdit* badLines_;
    QPushButton* saveBadLinesButton_;
    QPushButton* importButton_;
    std::optional<store::ImportPlan> plan_;
};

}  // namespace zv::shell
