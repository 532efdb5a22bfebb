#pragma once

#include "store/LegacyLibrary.h"
#include "store/WordLibrary.h"
#include "util/Messages.h"

#include <QDialog>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace zv::shell {

// 转换旧版词库: the old Windows program's LikeWords.db, read without changing
// it, into this library: its pairs added (existing words skipped) or in
// place of all pairs, its keywords and switches over the stored ones.
class CarryOverDialog : public QDialog {
    Q_OBJECT

public:
    CarryOverDialog(store::WordLibrary& library, Messages& messages, QWidget* parent = nullptr);

    // Reads the old file in the field and says what it holds.
    void readOldFile();
    // The 转换 button.
    void carryOver();

private:
    store::WordLibrary& library_;
    Messages& messages_;
    QLineEdit* fileField_;
    QRadioButton* replace_;
    QLabel* summary_;
    QPushButton* carryOverButton_;
    std::optional<store::LegacyLibrary> legacy_;
};

}  // namespace zv::shell
