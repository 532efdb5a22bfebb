#pragma once

#include "shell/AppContext.h"
#include "shell/WordListEntries.h"
#include "shell/WordListModel.h"

#include <QObject>
#include <optional>

class QAction;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QWidget;

namespace zv::shell {

class WindowStore;

// The word list: the library's pairs in store order with their count, the
// add, modify and delete buttons, each written to the database at once and
// patched into the list only when the write held; finding entries; and the
// list's menu of commands on whole libraries.
class WordListPanel : public QObject {
    Q_OBJECT

public:
    struct Controls {
        QLabel* wordListLabel;
        QListView* wordList;
        QLineEdit* findField;  // shown over the caption row while finding
        QLabel* foundCount;    // "找到 N 条" in the find field, while it holds a text
        QLabel* wordCountLabel;
        QLabel* wordCount;
        QPushButton* addButton;
        QPushButton* modifyButton;
        QPushButton* deleteButton;
    };

    // Builds the controls on `window`, adding the list's commands to it.
    WordListPanel(QWidget* window, WindowStore& store, const AppContext& context);

    const Controls& controls() const { return ui_; }
    const WordListModel& entries() const { return entries_; }

    void fill(const std::vector<store::ContentRow>& rows);
    // The list and the count read anew from the library, nothing selected.
    void reload();
    void showCount();

    void addWord();
    void modifySelectedWord();
    void deleteSelectedWord();
    void modifyDoubleClickedWord();
    // Opens the modify dialog on a pair, chosen in the list: at `entryHint`
    // when the list has not changed since it was read, else its first entry.
    void modifyPair(const QString& word, const QString& replacement, int entryHint);

    void showFind();
    // The whole list comes back, with the entry found still chosen.
    void closeFind();

    void importWords();
    void exportWords();
    void carryOverOldLibrary();

signals:
    // The old library brought its keywords and switches along.
    void settingsCarriedOver();
    void protectedWordsRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void buildFindField();
    void buildCommands();
    void connectControls();
    void showMenu(const QPoint& at);
    bool findKeyEvent(QObject* watched, QEvent* event);
    void showFoundCount();
    WordListContext context();
    // The selected entry, or nothing after telling the user to choose one.
    std::optional<int> requireSelectedEntry();

    QWidget* window_;
    WindowStore& store_;
    AppContext context_;
    Controls ui_{};
    WordListModel entries_;
    struct Commands {
        QAction* find;
        QAction* import;
        QAction* exportTo;
        QAction* carryOver;
        QAction* protectedWords;
    } commands_{};
};

}  // namespace zv::shell
