#pragma once

#include "shell/AppContext.h"
#include "util/Messages.h"

#include <QDialog>
#include <QString>
#include <functional>

class QDialogButtonBox;
class QFormLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace zv::shell {

// What sets one file dialog of the word list apart from the others.
struct FileTaskSetup {
    const char* objectName = "";
    QString windowTitle;
    QString fileLabel;      // the file row's label: "文件："
    FileQuestion question;  // what 浏览… asks; its suggestion is the field's text
    QString actionText;     // the button that does the task: "导入"
    const char* actionName = "";
    QString closeText = QStringLiteral("取消");
    // A list of lines the task found (bad lines, problems, failures); none
    // when null. It stays hidden until there is something to list.
    const char* listName = nullptr;
    // The button that saves the whole list to a file; none when empty.
    QString saveListText = {};
    const char* saveListName = "saveListButton";
};

// The frame the word list's file dialogs share: a file (or folder) field
// with 浏览… beside it, the dialog's own rows below it, a summary line, a
// list of lines the task found and a row of buttons. Enter never presses a
// button here: every button of these dialogs writes, or starts to, and a
// key struck to leave the file field must not do that before the user has
// seen what it would do.
class FileTaskDialog : public QDialog {
    Q_OBJECT

public:
    QString path() const;

signals:
    // The path in the field was chosen: through 浏览…, or the field was left
    // (Enter included).
    void pathChosen();

protected:
    FileTaskDialog(const FileTaskSetup& setup, Messages& messages, FileChooser chooseFile,
                   QWidget* parent);

    void keyPressEvent(QKeyEvent* event) override;

    Messages& messages() const { return messages_; }
    const FileChooser& chooser() const { return chooseFile_; }
    QLineEdit* fileField() const { return fileField_; }
    QHBoxLayout* fileRow() const { return fileRow_; }
    QFormLayout* form() const { return form_; }
    QLabel* summary() const { return summary_; }
    QPushButton* actionButton() const { return actionButton_; }
    // Another button of the row, left of the closing one.
    QPushButton* addButton(const QString& text, const char* objectName);
    // A part of the dialog above its file row, or between its rows and the summary.
    void addAboveForm(QWidget* part);
    void addBelowForm(QWidget* part);

    // Shows the lines found (`shown` may be the first of them); the save
    // button offers all of them, made by `whole`, under `suggestedName`.
    void showList(const QString& shown, std::function<QString()> whole,
                  const QString& suggestedName);
    void clearList();

private:
    void browse();
    void saveWholeList();

    Messages& messages_;
    FileChooser chooseFile_;
    FileQuestion question_;
    QVBoxLayout* layout_;
    QHBoxLayout* fileRow_;
    QLineEdit* fileField_;
    QFormLayout* form_;
    QLabel* summary_;
    QPlainTextEdit* list_ = nullptr;
    QPushButton* saveListButton_ = nullptr;
    QDialogButtonBox* buttons_;
    QPushButton* actionButton_;
    std::function<QString()> wholeList_;
    QString suggestedListName_;
};

}  // namespace zv::shell
