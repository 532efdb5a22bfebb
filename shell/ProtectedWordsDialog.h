#pragma once

#include "shell/AppContext.h"
#include "store/Store.h"

#include <QDialog>
#include <QStringList>
#include <functional>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace zv::shell {

// 保护词: the words no rewrite touches. Each change is written to the library
// at once, in one transaction; the list shows what the library holds.
class ProtectedWordsDialog : public QDialog {
    Q_OBJECT

public:
    // `keywords` gives the keyword fields of the settings panel as they read
    // now, for the button that protects them.
    ProtectedWordsDialog(store::Store& store, const AppContext& context,
                         std::function<QStringList()> keywords, QWidget* parent = nullptr);

    void addTyped();             // 添加: the word in the field
    void removeSelected();       // 删除
    void importFile();           // 从文件导入…
    void addSettingsKeywords();  // 加入设置中的关键词

private:
    void add(const QStringList& words, const QString& from);
    void reload();
    void say(const QString& text);
    void refused(const store::StoreError& e);

    store::Store& store_;
    const AppContext& context_;
    std::function<QStringList()> keywords_;
    QListWidget* list_;
    QLineEdit* field_;
    QPushButton* removeButton_;
    QLabel* status_;
};

}  // namespace zv::shell
