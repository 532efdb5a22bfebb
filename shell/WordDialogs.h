#pragma once

#include "shell/WordListEntries.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace zv::shell {

// What the add and modify dialogs share: the two fields, the two buttons and
// their place, the pointer and the icon.
class WordDialog : public QDialog {
    Q_OBJECT

public:
    QLineEdit* wordField;
    QLineEdit* replacementField;
    QPushButton* actionButton;  // 添 加 or 修 改
    QPushButton* cancelButton;

protected:
    WordDialog(WordListContext context, const QString& caption, const QString& action,
               QWidget* parent);
    void notice(const QString& text) const;

    WordListContext context_;
};

// The add dialog: an original word and its replacement. It stays open after
// each add, keeping what was typed, until it is cancelled.
class AddWordDialog : public WordDialog {
    Q_OBJECT

public:
    explicit AddWordDialog(WordListContext context, QWidget* parent = nullptr);

    void add();

private:
    void selectFirstEntryContaining(const QString& text);
};

// The modify dialog for one entry: its original word, locked, and a new
// replacement for every record of that word.
class ModifyWordDialog : public WordDialog {
    Q_OBJECT

public:
    ModifyWordDialog(WordListContext context, int entry, QWidget* parent = nullptr);

    void modify();

private:
    int entry_;
};

}  // namespace zv::shell
