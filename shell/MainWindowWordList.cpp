// The word list of the main window: add, modify and delete, each written to
// the database at once and patched into the list only when the write held.
#include "shell/MainWindow.h"
#include "shell/WordDialogs.h"

#include <QEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>

namespace zv::shell {

void MainWindow::connectWordListHandlers() {
    connect(ui_.addButton, &QPushButton::clicked, this, &MainWindow::addWord);
    connect(ui_.modifyButton, &QPushButton::clicked, this, &MainWindow::modifySelectedWord);
    connect(ui_.deleteButton, &QPushButton::clicked, this, &MainWindow::deleteSelectedWord);
    // Any double click in the list, on an entry or beside the entries.
    ui_.wordList->viewport()->installEventFilter(this);
}

bool MainWindow::listDoubleClickEvent(QObject* watched, QEvent* event) {
    // Let the list select the entry under the pointer first.
    const bool handled = QWidget::eventFilter(watched, event);
    QMetaObject::invokeMethod(this, &MainWindow::modifyDoubleClickedWord, Qt::QueuedConnection);
    return handled;
}

WordListContext MainWindow::wordListContext() {
    return {ui_.wordList, ui_.wordCount, library_.get(), context_.messages};
}

QListWidgetItem* MainWindow::selectedEntry() const {
    const auto selected = ui_.wordList->selectedItems();
    return selected.isEmpty() ? nullptr : selected.first();
}

QListWidgetItem* MainWindow::requireSelectedEntry() {
    QListWidgetItem* entry = selectedEntry();
    if (!entry)
        context_.messages->inform(kNoticeTitle, QStringLiteral("请选择对象！"),
                                  MessageIcon::Information);
    return entry;
}

void MainWindow::addWord() {
    AddWordDialog dialog(wordListContext(), this);
    dialog.exec();
}

void MainWindow::modifySelectedWord() {
    if (QListWidgetItem* entry = requireSelectedEntry()) {
        ModifyWordDialog dialog(wordListContext(), entry, this);
        dialog.exec();
    }
}

void MainWindow::modifyDoubleClickedWord() {
    // A double click on the empty part of the list, with nothing selected,
    // has no entry to modify.
    if (QListWidgetItem* entry = selectedEntry()) {
        ModifyWordDialog dialog(wordListContext(), entry, this);
        dialog.exec();
    }
}

void MainWindow::deleteSelectedWord() {
    QListWidgetItem* entry = requireSelectedEntry();
    if (!entry)
        return;
    if (context_.messages->askYesNo(kNoticeTitle, QStringLiteral("此操作不可恢复，确定删除吗？")) !=
        Answer::Yes)
        return;
    const auto context = wordListContext();
    try {
        library_->deleteWord(originalOf(entry));
    } catch (const store::StoreError& e) {
        reportRefusal(context, e);
        return;
    }
    delete entry;
    // The list would make a neighbour current: the user chose none of them.
    clearSelection(ui_.wordList);
    showCount(context);
}

}  // namespace zv::shell
