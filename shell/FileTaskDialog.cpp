/*
 * Builds the shared frame of the word list's file dialogs from a FileTaskSetup, and lets
 * subclasses add rows, parts and buttons through protected hooks. The file field and 浏览… both end
 * in the pathChosen signal, which a subclass connects to read or check the file. Every button is
 * made non-default and keyPressEvent swallows Return and Enter, so only a click starts a task.
 * showList fills the optional list box and keeps a function that makes the whole list; the save
 * button is enabled only while both are present.
 */
#include "shell/FileTaskDialog.h"

#include "shell/DialogParts.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zv::shell {

namespace {

// A button that Enter never presses, even with the focus on it.
QPushButton* plainButton(QDialogButtonBox* box, const QString& text,
                         QDialogButtonBox::ButtonRole role) {
    // Neither autoDefault nor default is set, so QDialog has no button to press on Enter.
    QPushButton* button = box->addButton(text, role);
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

}  // namespace

FileTaskDialog::FileTaskDialog(const FileTaskSetup& setup, Messages& messages,
                               FileChooser chooseFile, QWidget* parent)
    : QDialog(parent),
      messages_(messages),
      chooseFile_(std::move(chooseFile)),
      question_(setup.question) {
    setObjectName(QString::fromLatin1(setup.objectName));
    setWindowTitle(setup.windowTitle);
    fileField_ = new QLineEdit(this);
    fileField_->setObjectName(QStringLiteral("fileField"));
    fileField_->setMinimumWidth(320);
    auto* browseButton = new QPushButton(QStringLiteral("浏览…"), this);
    browseButton->setObjectName(QStringLiteral("browseButton"));
    // 浏览… is kept out of Enter's reach as well.
    browseButton->setAutoDefault(false);
    fileRow_ = new QHBoxLayout;
    fileRow_->addWidget(fileField_);
    fileRow_->addWidget(browseButton);
    form_ = new QFormLayout;
    form_->addRow(setup.fileLabel, fileRow_);

    summary_ = new QLabel(this);
    summary_->setObjectName(QStringLiteral("summary"));
    summary_->setTextFormat(Qt::PlainText);  // it may hold a file name
    summary_->setWordWrap(true);
    // The list box exists only when the setup names one; otherwise list_ stays null, which
    // showList and the layout check.
    if (setup.listName)
        list_ = hiddenListBox(this, setup.listName);

    buttons_ = new QDialogButtonBox(this);
    // An action, not an acceptance: the button box would make an accepting
    // button the default one.
    actionButton_ = plainButton(buttons_, setup.actionText, QDialogButtonBox::ActionRole);
    actionButton_->setObjectName(QString::fromLatin1(setup.actionName));
    // The save button starts disabled and waits for showList to supply a whole list.
    if (!setup.saveListText.isEmpty()) {
        // Made through addButton while saveListButton_ is still null, so the reordering step there
        // is skipped.
        saveListButton_ = addButton(setup.saveListText, setup.saveListName);
        saveListButton_->setEnabled(false);
    }
    // The closing button has the reject role, so its click reaches reject() through the box's
    // rejected signal.
    plainButton(buttons_, setup.closeText, QDialogButtonBox::RejectRole);

    layout_ = new QVBoxLayout(this);
    layout_->addLayout(form_);
    layout_->addWidget(summary_);
    if (list_)
        layout_->addWidget(list_);
    layout_->addWidget(buttons_);

    connect(browseButton, &QPushButton::clicked, this, &FileTaskDialog::browse);
    connect(fileField_, &QLineEdit::editingFinished, this, &FileTaskDialog::pathChosen);
    if (saveListButton_)
        connect(saveListButton_, &QPushButton::clicked, this, &FileTaskDialog::saveWholeList);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

QString FileTaskDialog::path() const {
    return fileField_->text();
}

void FileTaskDialog::keyPressEvent(QKeyEvent* event) {
    // Return and Enter that no child widget used are dropped here; other keys, Escape included, go
    // on to QDialog, which rejects the dialog on Escape.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

QPushButton* FileTaskDialog::addButton(const QString& text, const char* objectName) {
    QPushButton* button = plainButton(buttons_, text, QDialogButtonBox::ActionRole);
    button->setObjectName(QString::fromLatin1(objectName));
    // Each new button lands at the end of the action buttons; taking the save button out and
    // adding it back keeps it after all of them. For example, action, save, then a new button X
    // ends up as action, X, save.
    if (saveListButton_ && saveListButton_ != button) {
        // The task's own buttons first, saving what it found after them.
        buttons_->removeButton(saveListButton_);
        buttons_->addButton(saveListButton_, QDialogButtonBox::ActionRole);
    }
    return button;
}

void FileTaskDialog::addAboveForm(QWidget* part) {
    // Index 0 puts the part above the form and above any part added before it.
    layout_->insertWidget(0, part);
}

void FileTaskDialog::addBelowForm(QWidget* part) {
    // Inserted just before the summary, so several parts keep the order in which they were added.
    layout_->insertWidget(layout_->indexOf(summary_), part);
}

void FileTaskDialog::showList(const QString& shown, std::function<QString()> whole,
                              const QString& suggestedName) {
    if (!list_)
        return;
    // An empty text hides the box and drops the whole-list function, so the save button cannot
    // offer an earlier list.
    const bool any = !shown.isEmpty();
    list_->setPlainText(shown);
    list_->setVisible(any);
    wholeList_ = any ? std::move(whole) : nullptr;
    suggestedListName_ = suggestedName;
    if (saveListButton_)
        saveListButton_->setEnabled(any && wholeList_);
}

void FileTaskDialog::clearList() {
    showList({}, nullptr, {});
}

void FileTaskDialog::browse() {
    // Without a chooser, 浏览… does nothing.
    if (!chooseFile_)
        return;
    FileQuestion question = question_;
    // The field's current text becomes the suggestion, so the question opens on whatever was
    // typed.
    question.suggested = fileField_->text();
    const QString chosen = chooseFile_(question);
    if (chosen.isEmpty())
        return;
    fileField_->setText(chosen);
    // Emitted by hand because setText does not emit editingFinished.
    emit pathChosen();
}

void FileTaskDialog::saveWholeList() {
    if (!wholeList_)
        return;
    // The button's text minus its ellipsis titles the file question, so a text such as 保存… becomes
    // 保存.
    const QString title = saveListButton_->text().remove(u'…');
    // chooseFileToSave asks before replacing an existing file, and the whole list is made only
    // after a path is settled.
    const QString path = chooseFileToSave(
        chooseFile_, messages_,
        {FileQuestion::Kind::Save, title, QStringLiteral("文本文件 (*.txt)"), suggestedListName_});
    if (!path.isEmpty() && saveList(messages_, path, wholeList_()))
        messages_.inform(kNoticeTitle, QStringLiteral("已保存到 %1。").arg(path),
                         MessageIcon::Information);
}

}  // namespace zv::shell
