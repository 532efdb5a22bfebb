#pragma once

#include "shell/FileTaskDialog.h"
#include "store/LegacyLibrary.h"
#include "store/Store.h"

#include <optional>

class QRadioButton;

namespace zv::shell {

// 转换旧版词库: the old Windows program's LikeWords.db, read without changing
// it, into this library: its pairs added (existing words skipped) or in
// place of all pairs, its keywords and switches over the stored ones. The
// file is read as soon as the field names one, so that 转换 is ready
// without leaving the field.
class CarryOverDialog : public FileTaskDialog {
    Q_OBJECT

public:
    CarryOverDialog(store::Store& store, Messages& messages, FileChooser chooseFile,
                    QWidget* parent = nullptr);

    // Reads the old file in the field and says what it holds.
    void readOldFile();
    // The 转换 button.
    void carryOver();

private:
    void pathChanged();

    store::Store& store_;
    QRadioButton* replace_;
    std::optional<store::LegacyLibrary> legacy_;
    QString readPath_;  // the file last read, whether it could be or not
};

// What a carry-over did, for the user.
QString carriedOverSummary(const store::Store::CarriedOver& counts, store::Store::CarryOver mode);

}  // namespace zv::shell
