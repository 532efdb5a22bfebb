#include "shell/WordListEntries.h"

#include "util/Text.h"

#include <QLabel>
#include <QListWidget>

namespace zv::shell {

QListWidgetItem* makeEntry(const store::WordEntry& entry) {
    auto* item = new QListWidgetItem(entry.display);
    if (entry.original)
        item->setData(Qt::UserRole, *entry.original);
    return item;
}

store::FieldText originalOf(const QListWidgetItem* item) {
    const QVariant original = item->data(Qt::UserRole);
    return original.isValid() ? store::FieldText(original.toString()) : std::nullopt;
}

QString shownWord(const QListWidgetItem* item) {
    return trimSpaces(originalOf(item).value_or(QString()));
}

QString shownReplacement(const QListWidgetItem* item) {
    return item->text().mid(shownWord(item).size() + 1);
}

void clearSelection(QListWidget* list) {
    list->setCurrentItem(nullptr);
    list->clearSelection();
}

void showCount(const WordListContext& context) {
    context.count->setText(QString::number(context.list->count()));
    context.count->adjustSize();
}

void reportRefusal(const WordListContext& context, const store::StoreError& error) {
    context.messages->inform(
        kNoticeTitle,
        QStringLiteral("数据库拒绝了这次修改，词库和列表都没有改变。\n\n") + error.message(),
        MessageIcon::Critical);
}

}  // namespace zv::shell
