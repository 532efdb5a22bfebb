// The word list of the main window: add, modify and delete, each written to
// the database at once and patched into the list only when the write held.
#include "shell/Form1.h"
#include "store/ui/WordDialogs.h"

#include <QEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>

namespace zv::shell {

void Form1::connectWordListHandlers() {
    connect(ui_.Command6, &QPushButton::clicked, this, &Form1::Command6_Click);
    connect(ui_.Command7, &QPushButton::clicked, this, &Form1::Command7_Click);
    connect(ui_.Command8, &QPushButton::clicked, this, &Form1::Command8_Click);
    // Any double click in the list, on an entry or beside the entries.
    ui_.List1->viewport()->installEventFilter(this);
}

bool Form1::listDoubleClickEvent(QObject* watched, QEvent* event) {
    // Let the list select the entry under the pointer first.
    const bool handled = QWidget::eventFilter(watched, event);
    QMetaObject::invokeMethod(this, &Form1::List1_DblClick, Qt::QueuedConnection);
    return handled;
}

store::ui::WordListContext Form1::wordListContext() {
    return {ui_.List1, ui_.Label10, Cn.get(), context_.messages};
}

QListWidgetItem* Form1::selectedEntry() const {
    const auto selected = ui_.List1->selectedItems();
    return selected.isEmpty() ? nullptr : selected.first();
}

QListWidgetItem* Form1::requireSelectedEntry() {
    QListWidgetItem* entry = selectedEntry();
    if (!entry)
        context_.messages->inform(kNoticeTitle, QStringLiteral("请选择对象！"),
                                  MessageIcon::Information);
    return entry;
}

void Form1::Command6_Click() {
    store::ui::Form2 dialog(wordListContext(), this);
    dialog.exec();
}

void Form1::Command7_Click() {
    if (QListWidgetItem* entry = requireSelectedEntry()) {
        store::ui::Form3 dialog(wordListContext(), entry, this);
        dialog.exec();
    }
}

void Form1::List1_DblClick() {
    // A double click on the empty part of the list, with nothing selected,
    // has no entry to modify.
    if (QListWidgetItem* entry = selectedEntry()) {
        store::ui::Form3 dialog(wordListContext(), entry, this);
        dialog.exec();
    }
}

void Form1::Command8_Click() {
    QListWidgetItem* entry = requireSelectedEntry();
    if (!entry)
        return;
    if (context_.messages->askYesNo(kNoticeTitle, QStringLiteral("此操作不可恢复，确定删除吗？")) !=
        Answer::Yes)
        return;
    const auto context = wordListContext();
    try {
        Cn->deleteWord(store::ui::originalOf(entry));
    } catch (const store::StoreError& e) {
        store::ui::reportRefusal(context, e);
        return;
    }
    delete entry;
    store::ui::showCount(context);
}

}  // namespace zv::shell
