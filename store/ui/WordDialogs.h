#pragma once

#include "store/ui/WordListEntries.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace zv::store::ui {

// The add dialog: an original word and its replacement. It stays open after
// each add, keeping what was typed, until it is cancelled.
class Form2 : public QDialog {
    Q_OBJECT

public:
    Form2(WordListContext context, QWidget* parent = nullptr);

    void Command1_Click();  // add
    void Command2_Click();  // cancel

    QLineEdit* Text1;  // original word
    QLineEdit* Text2;  // replacement
    QPushButton* Command1;
    QPushButton* Command2;

private:
    void selectFirstEntryContaining(const QString& text);

    WordListContext context_;
};

// The modify dialog for one entry: its original word, locked, and a new
// replacement for every record of that word.
class Form3 : public QDialog {
    Q_OBJECT

public:
    Form3(WordListContext context, QListWidgetItem* entry, QWidget* parent = nullptr);

    void Command1_Click();  // modify
    void Command2_Click();  // cancel

    QLineEdit* Text1;  // original word, locked
    QLineEdit* Text2;  // replacement
    QPushButton* Command1;
    QPushButton* Command2;

private:
    WordListContext context_;
    QListWidgetItem* entry_;
};

}  // namespace zv::store::ui
