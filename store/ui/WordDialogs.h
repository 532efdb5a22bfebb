#pragma once

#include "store/ui/WordListEntries.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace zv::store::ui {

// What the add and modify dialogs share: the two fields, the two buttons and
// their place, the pointer and the icon.
class WordDialog : public QDialog {
    Q_OBJECT

public:
    QLineEdit* Text1;  // original word
    QLineEdit* Text2;  // replacement
    QPushButton* Command1;
    QPushButton* Command2;  // cancel

protected:
    WordDialog(WordListContext context, const QString& caption, const QString& action,
               QWidget* parent);
    void notice(const QString& text) const;

    WordListContext context_;
};

// The add dialog: an original word and its replacement. It stays open after
// each add, keeping what was typed, until it is cancelled.
class Form2 : public WordDialog {
    Q_OBJECT

public:
    explicit Form2(WordListContext context, QWidget* parent = nullptr);

    void Command1_Click();  // add

private:
    void selectFirstEntryContaining(const QString& text);
};

// The modify dialog for one entry: its original word, locked, and a new
// replacement for every record of that word.
class Form3 : public WordDialog {
    Q_OBJECT

public:
    Form3(WordListContext context, QListWidgetItem* entry, QWidget* parent = nullptr);

    void Command1_Click();  // modify

private:
    QListWidgetItem* entry_;
};

}  // namespace zv::store::ui
