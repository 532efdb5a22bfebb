// The word list of the main window: add, modify and delete, each written to
// the database at once and patched into the list only when the write held;
// finding an entry; importing, exporting and carrying over whole libraries.
#include "shell/CarryOverDialog.h"
#include "shell/ExportWordsDialog.h"
#include "shell/ImportWordsDialog.h"
#include "shell/MainWindow.h"
#include "shell/WordDialogs.h"
#include "util/Tolerated.h"

#include <QAction>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>

namespace zv::shell {

void MainWindow::connectWordListHandlers() {
    connect(ui_.addButton, &QPushButton::clicked, this, &MainWindow::addWord);
    connect(ui_.modifyButton, &QPushButton::clicked, this, &MainWindow::modifySelectedWord);
    connect(ui_.deleteButton, &QPushButton::clicked, this, &MainWindow::deleteSelectedWord);
    // Any double click in the list, on an entry or beside the entries.
    ui_.wordList->viewport()->installEventFilter(this);
    buildWordListActions();
    ui_.wordList->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ui_.wordList, &QWidget::customContextMenuRequested, this,
            &MainWindow::showWordListMenu);
    connect(ui_.findField, &QLineEdit::textChanged, &wordEntries_, &WordListModel::setFilter);
    // Showing an entry the filter hid (an entry just added) drops the filter.
    connect(&wordEntries_, &WordListModel::filterChanged, this, [this](const QString& text) {
        if (text.isEmpty() && !ui_.findField->isHidden()) {
            const QSignalBlocker quiet(ui_.findField);
            ui_.findField->clear();
            ui_.findField->hide();
        }
    });
    ui_.findField->installEventFilter(this);
    ui_.wordList->installEventFilter(this);
}

// The commands beyond the three buttons: in the list's right-click menu, and
// on their shortcuts from anywhere in the window.
void MainWindow::buildWordListActions() {
    wordListActions_ = {
        windowAction(QStringLiteral("查找词条…"), {QKeySequence(Qt::CTRL | Qt::Key_F)},
                     &MainWindow::showFind),
        windowAction(QStringLiteral("导入词库…"), {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_I)},
                     &MainWindow::importWords),
        windowAction(QStringLiteral("导出词库…"), {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E)},
                     &MainWindow::exportWords),
        windowAction(QStringLiteral("转换旧版词库…"),
                     {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_M)},
                     &MainWindow::carryOverOldLibrary),
        windowAction(QStringLiteral("保护词…"), {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P)},
                     &MainWindow::showProtectedWords),
    };
}

void MainWindow::showWordListMenu(const QPoint& at) {
    QMenu menu(this);
    menu.addAction(wordListActions_.find);
    menu.addSeparator();
    menu.addAction(wordListActions_.import);
    menu.addAction(wordListActions_.exportTo);
    menu.addAction(wordListActions_.carryOver);
    menu.addSeparator();
    menu.addAction(wordListActions_.protectedWords);
    menu.exec(ui_.wordList->viewport()->mapToGlobal(at));
}

bool MainWindow::listDoubleClickEvent(QObject* watched, QEvent* event) {
    // Let the list select the entry under the pointer first.
    const bool handled = QWidget::eventFilter(watched, event);
    QMetaObject::invokeMethod(this, &MainWindow::modifyDoubleClickedWord, Qt::QueuedConnection);
    return handled;
}

WordListContext MainWindow::wordListContext() {
    return {&wordEntries_, ui_.wordList, ui_.wordCount, library_.get(), context_.messages};
}

std::optional<int> MainWindow::requireSelectedEntry() {
    const auto entry = selectedEntry(wordListContext());
    if (!entry)
        context_.messages->inform(kNoticeTitle, QStringLiteral("请选择对象！"),
                                  MessageIcon::Information);
    return entry;
}

void MainWindow::addWord() {
    if (refuseDuringBatch())
        return;
    AddWordDialog dialog(wordListContext(), this);
    dialog.exec();
}

void MainWindow::modifySelectedWord() {
    if (refuseDuringBatch())
        return;
    if (const auto entry = requireSelectedEntry()) {
        ModifyWordDialog dialog(wordListContext(), *entry, this);
        dialog.exec();
    }
}

void MainWindow::modifyDoubleClickedWord() {
    if (refuseDuringBatch())
        return;
    // A double click on the empty part of the list, with nothing selected,
    // has no entry to modify.
    if (const auto entry = selectedEntry(wordListContext())) {
        ModifyWordDialog dialog(wordListContext(), *entry, this);
        dialog.exec();
    }
}

void MainWindow::deleteSelectedWord() {
    if (refuseDuringBatch())
        return;
    const auto entry = requireSelectedEntry();
    if (!entry)
        return;
    if (context_.messages->askYesNo(kNoticeTitle, QStringLiteral("此操作不可恢复，确定删除吗？")) !=
        Answer::Yes)
        return;
    const auto context = wordListContext();
    try {
        library_->deleteWord(wordEntries_.entry(*entry).original);
    } catch (const store::StoreError& e) {
        reportRefusal(context, e);
        return;
    }
    wordEntries_.remove(*entry);
    // The list would make a neighbour current: the user chose none of them.
    clearSelection(ui_.wordList);
    showCount(context);
}

void MainWindow::showFind() {
    ui_.findField->show();
    ui_.findField->raise();
    ui_.findField->setFocus();
    ui_.findField->selectAll();
}

// The whole list comes back, with the entry found still chosen.
void MainWindow::closeFind() {
    const auto chosen = selectedEntry(wordListContext());
    ui_.findField->hide();
    ui_.findField->clear();  // which shows every entry again
    if (chosen)
        selectEntry(wordListContext(), *chosen);
    ui_.wordList->setFocus();
}

bool MainWindow::findFieldEvent(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Escape) {
        closeFind();
        return true;
    }
    if (watched == ui_.findField &&
        (key == Qt::Key_Down || key == Qt::Key_Return || key == Qt::Key_Enter)) {
        ui_.wordList->setFocus();  // on to the entries found
        if (!ui_.wordList->currentIndex().isValid())
            ui_.wordList->setCurrentIndex(wordEntries_.index(0));
        return true;
    }
    return false;
}

void MainWindow::importWords() {
    if (!library_ || refuseDuringBatch())
        return;
    ImportWordsDialog dialog(*library_, *context_.messages, this);
    if (dialog.exec() == QDialog::Accepted)
        reloadWordList();
}

void MainWindow::exportWords() {
    if (!library_)
        return;
    ExportWordsDialog dialog(*library_, *context_.messages, this);
    dialog.exec();
}

void MainWindow::carryOverOldLibrary() {
    if (!library_ || refuseDuringBatch())
        return;
    CarryOverDialog dialog(*library_, *context_.messages, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    reloadWordList();
    // The old library brought its keywords and switches along.
    tolerated([&] { fillKeywordFields(); });
    tolerated([&] { fillOptionSwitches(); });
}

void MainWindow::reloadWordList() {
    try {
        fillWordList(library_->readContents());
    } catch (const store::StoreError& e) {
        context_.messages->inform(kNoticeTitle,
                                  QStringLiteral("无法重新读取词库。\n\n") + e.message(),
                                  MessageIcon::Critical);
    }
    clearSelection(ui_.wordList);
    showWordCount();
}

}  // namespace zv::shell
