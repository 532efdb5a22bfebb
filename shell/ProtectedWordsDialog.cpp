/*
 * Manages the list of protected words held in the store. Typing a word, importing a word-list file
 * and taking the settings panel's keywords all pass through add(). add() writes the words to the
 * store, rebuilds the list from the store and reports in the status label how many were new.
 * Removing the selected rows follows the same write, reload and report path. A refused write opens
 * a warning box and leaves the list as it was; a failed read shows only in the status label.
 */
#include "shell/ProtectedWordsDialog.h"

#include "store/WordListFile.h"
#include "util/Files.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace zv::shell {

// `keywords` is called on each click of its button, not here, so it returns whatever the settings
// fields hold at that moment.
ProtectedWordsDialog::ProtectedWordsDialog(store::Store& store, const AppContext& context,
                                           std::function<QStringList()> keywords, QWidget* parent)
    : QDialog(parent), store_(store), context_(context), keywords_(std::move(keywords)) {
    setObjectName(QStringLiteral("protectedWordsDialog"));
    setWindowTitle(QStringLiteral("保护词"));
    auto* intro = new QLabel(
        QStringLiteral("文章中出现的保护词不会被替换，与它重叠的原词也不会被替换。"), this);
    intro->setWordWrap(true);
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("protectedWords"));
    // Several rows can be selected at once, so one removal can take many words.
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    field_ = new QLineEdit(this);
    field_->setObjectName(QStringLiteral("newWord"));
    field_->setPlaceholderText(QStringLiteral("输入一个保护词"));
    auto* addButton = new QPushButton(QStringLiteral("添加"), this);
    addButton->setObjectName(QStringLiteral("addButton"));
    removeButton_ = new QPushButton(QStringLiteral("删除"), this);
    removeButton_->setObjectName(QStringLiteral("removeButton"));
    // Stays off until a row is selected; the selection handler below turns it on and off.
    removeButton_->setEnabled(false);
    auto* importButton = new QPushButton(QStringLiteral("从文件导入…"), this);
    importButton->setObjectName(QStringLiteral("importButton"));
    auto* keywordsButton = new QPushButton(QStringLiteral("加入设置中的关键词"), this);
    keywordsButton->setObjectName(QStringLiteral("keywordsButton"));
    for (QPushButton* button : {addButton, removeButton_, importButton, keywordsButton})
        button->setAutoDefault(false);
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("status"));
    // Plain text, because the status quotes words and store messages exactly as they are.
    status_->setTextFormat(Qt::PlainText);
    status_->setWordWrap(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    QPushButton* close = buttons->button(QDialogButtonBox::Close);
    close->setText(QStringLiteral("关闭"));
    // Enter in the field adds the word and leaves the field ready for the
    // next: no button of the dialog may take the key as well.
    close->setAutoDefault(false);

    auto* adding = new QHBoxLayout;
    adding->addWidget(field_);
    adding->addWidget(addButton);
    auto* side = new QVBoxLayout;
    side->addWidget(removeButton_);
    side->addWidget(importButton);
    side->addWidget(keywordsButton);
    side->addStretch();
    auto* middle = new QHBoxLayout;
    middle->addWidget(list_, 1);
    middle->addLayout(side);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addLayout(adding);
    layout->addLayout(middle);
    layout->addWidget(status_);
    layout->addWidget(buttons);
    resize(420, 360);

    connect(addButton, &QPushButton::clicked, this, &ProtectedWordsDialog::addTyped);
    connect(field_, &QLineEdit::returnPressed, this, &ProtectedWordsDialog::addTyped);
    connect(removeButton_, &QPushButton::clicked, this, &ProtectedWordsDialog::removeSelected);
    connect(importButton, &QPushButton::clicked, this, &ProtectedWordsDialog::importFile);
    connect(keywordsButton, &QPushButton::clicked, this,
            &ProtectedWordsDialog::addSettingsKeywords);
    connect(list_, &QListWidget::itemSelectionChanged, this,
            [this] { removeButton_->setEnabled(!list_->selectedItems().isEmpty()); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Fills the list from the store before the dialog is first shown.
    reload();
}

// Rebuilds the whole list from the store after every change, so the list shows only what the store
// holds. If the read fails, the list stays empty and the error goes to the status label.
void ProtectedWordsDialog::reload() {
    list_->clear();
    try {
        list_->addItems(store_.protectedWords());
    } catch (const store::StoreError& e) {
        say(e.message());
    }
}

void ProtectedWordsDialog::say(const QString& text) {
    status_->setText(text);
}

// Called only when a write failed. The caller then skips reload() and the status update, so the
// list and status stay as they were.
void ProtectedWordsDialog::refused(const store::StoreError& e) {
    context_.messages->inform(kNoticeTitle, QStringLiteral("保护词没有改变。\n\n") + e.message(),
                              MessageIcon::Warning);
}

// An empty `from` means the word was typed, and the prompt asks for a word. Otherwise `from` names
// the source, e.g. "这个文件" gives "这个文件里没有可以添加的词。". The count that was already there is words.size()
// minus the number the store reports as added: 5 words with 3 added shows "添加了 3 个保护词（2 个原来就有）".
void ProtectedWordsDialog::add(const QStringList& words, const QString& from) {
    if (words.isEmpty()) {
        say(from.isEmpty() ? QStringLiteral("请输入一个保护词。")
                           : from + QStringLiteral("里没有可以添加的词。"));
        return;
    }
    try {
        const int added = store_.addProtectedWords(words);
        reload();
        say(QStringLiteral("添加了 %1 个保护词（%2 个原来就有）。")
                .arg(added)
                .arg(words.size() - added));
    } catch (const store::StoreError& e) {
        refused(e);
    }
}

void ProtectedWordsDialog::addTyped() {
    // Trimmed, so a blank entry counts as empty and reaches add() as an empty list, which shows
    // the prompt.
    const QString word = field_->text().trimmed();
    add(word.isEmpty() ? QStringList() : QStringList{word}, QString());
    if (!word.isEmpty())
        field_->clear();
}

void ProtectedWordsDialog::removeSelected() {
    QStringList words;
    for (const QListWidgetItem* item : list_->selectedItems())
        words << item->text();
    // With nothing selected, the store is not touched and the status is left alone.
    if (words.isEmpty())
        return;
    try {
        const int removed = store_.removeProtectedWords(words);
        reload();
        say(QStringLiteral("删除了 %1 个保护词。").arg(removed));
    } catch (const store::StoreError& e) {
        refused(e);
    }
}

void ProtectedWordsDialog::importFile() {
    // Without a chooser, the button does nothing.
    if (!context_.chooseFile)
        return;
    const QString path =
        context_.chooseFile({FileQuestion::Kind::Open, QStringLiteral("导入保护词（每行一个）"),
                             QStringLiteral("文本文件 (*.txt);;所有文件 (*)"), QString()});
    // An empty path means the user cancelled the chooser.
    if (path.isEmpty())
        return;
    QStringList words;
    try {
        words = store::readWordListFile(path);
    } catch (const FileError& e) {
        context_.messages->inform(kNoticeTitle,
                                  QStringLiteral("无法导入保护词。\n\n") + e.message(),
                                  MessageIcon::Warning);
        return;
    } catch (const NotTextError& e) {
        context_.messages->inform(
            kNoticeTitle,
            QStringLiteral("无法导入保护词：%1 不是文本文件（%2）。").arg(path, e.reason()),
            MessageIcon::Warning);
        return;
    }
    // An empty word list still goes to add(), which reports that the file had no words to add.
    add(words, QStringLiteral("这个文件"));
}

void ProtectedWordsDialog::addSettingsKeywords() {
    // An unset callback gives an empty list, which add() reports as no keywords to add.
    add(keywords_ ? keywords_() : QStringList(), QStringLiteral("设置中的关键词"));
}

}  // namespace zv::shell
