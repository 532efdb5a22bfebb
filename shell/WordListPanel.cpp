// The word list of the main window: add, modify and delete, each written to
// the database at once and patched into the list only when the write held;
// finding an entry; importing, exporting and carrying over whole libraries.
#include "shell/WordListPanel.h"

#include "shell/Appearance.h"
#include "shell/CarryOverDialog.h"
#include "shell/EditorText.h"
#include "shell/ExportWordsDialog.h"
#include "shell/ImportWordsDialog.h"
#include "shell/Layout.h"
#include "shell/WindowStore.h"
#include "shell/WordDialogs.h"
#include "store/WordEntry.h"

#include <QAction>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>

namespace zv::shell {

namespace {

using layout::autoSizeLabel;
using layout::placed;

// Between the text typed and the count right of it.
constexpr int kFoundCountGap = 4;

}  // namespace

WordListPanel::WordListPanel(QWidget* window, WindowStore& store, const AppContext& context)
    : QObject(window), window_(window), store_(store), context_(context) {
    // The controls come first, since the commands and connections refer to the list, the find
    // field and the buttons.
    buildControls();
    buildCommands();
    connectControls();
}

void WordListPanel::buildControls() {
    auto& c = ui_;
    c.wordListLabel =
        placed(new QLabel(QStringLiteral("词 库："), window_), "Label3", {10499, 88, 975, 255});
    c.wordListLabel->setFont(songFont(14, true));
    c.wordList = placed(new QListView(window_), "List1", {10500, 360, 2233, 7080});
    // The view shows entries_ directly; its rows are the entries left after filtering.
    c.wordList->setModel(&entries_);
    c.wordList->setSelectionMode(QAbstractItemView::SingleSelection);
    c.wordList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    c.wordList->setUniformItemSizes(true);  // stays fast with a large word library
    layout::setBackground(c.wordList, QColor(255, 255, 192));
    // Built after the list is placed, because the find field copies the list's x and width and
    // fills the space above it.
    buildFindField();
    c.wordCountLabel =
        autoSizeLabel(window_, "Label5", QStringLiteral("当前词库："), {10560, 7500, 900, 180});
    c.wordCount = autoSizeLabel(window_, "Label10", QStringLiteral("0"), {11640, 7500, 90, 180});
    c.addButton = placed(new QPushButton(QStringLiteral("添 加"), window_), "Command6",
                         {10560, 7855, 615, 255});
    c.modifyButton = placed(new QPushButton(QStringLiteral("修 改"), window_), "Command7",
                            {11280, 7855, 615, 255});
    c.deleteButton = placed(new QPushButton(QStringLiteral("删 除"), window_), "Command8",
                            {12000, 7855, 615, 255});
}

// Shown only while finding, over the caption row above the list, so that
// every entry found stays in sight; not part of the layout. The hint is
// short enough for the field's width; how to close it is in its tooltip.
void WordListPanel::buildFindField() {
    auto& c = ui_;
    c.findField = new QLineEdit(window_);
    c.findField->setObjectName(QStringLiteral("findField"));
    c.findField->setPlaceholderText(QStringLiteral("查找原词或替换词"));
    c.findField->setToolTip(QStringLiteral("查找原词或替换词，Esc 关闭"));
    // With y 1 and height list.y - 2, the field spans from just below the window's top edge to
    // just above the list.
    c.findField->setGeometry(c.wordList->x(), 1, c.wordList->width(), c.wordList->y() - 2);
    c.findField->setClearButtonEnabled(true);
    c.findField->hide();
    // A child of the field, so it moves with the field; showFoundCount places it inside the
    // field's right end.
    c.foundCount = new QLabel(c.findField);
    c.foundCount->setObjectName(QStringLiteral("foundCount"));
    c.foundCount->setEnabled(false);  // in the colour of a hint
    c.foundCount->hide();
}

// The commands beyond the three buttons: in the list's right-click menu, and
// on their shortcuts from anywhere in the window.
void WordListPanel::buildCommands() {
    // Each command is a window action with its shortcut, connected to a panel member. The same
    // action objects go into the right-click menu.
    auto command = [this](const QString& text, QKeySequence key, auto run) {
        QAction* action = layout::windowAction(window_, text, {key});
        connect(action, &QAction::triggered, this, run);
        return action;
    };
    // Listed in the order of the commands_ fields that showMenu reads: find, import, exportTo,
    // carryOver, protectedWords.
    commands_ = {
        command(QStringLiteral("查找词条…"), QKeySequence(Qt::CTRL | Qt::Key_F),
                &WordListPanel::showFind),
        command(QStringLiteral("导入词库…"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_I),
                &WordListPanel::importWords),
        command(QStringLiteral("导出词库…"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E),
                &WordListPanel::exportWords),
        command(QStringLiteral("转换旧版词库…"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_M),
                &WordListPanel::carryOverOldLibrary),
        command(QStringLiteral("保护词…"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P),
                &WordListPanel::protectedWordsRequested),
    };
}

void WordListPanel::connectControls() {
    connect(ui_.addButton, &QPushButton::clicked, this, &WordListPanel::addWord);
    connect(ui_.modifyButton, &QPushButton::clicked, this, &WordListPanel::modifySelectedWord);
    connect(ui_.deleteButton, &QPushButton::clicked, this, &WordListPanel::deleteSelectedWord);
    // Any double click in the list, on an entry or beside the entries.
    ui_.wordList->viewport()->installEventFilter(this);
    ui_.wordList->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ui_.wordList, &QWidget::customContextMenuRequested, this, &WordListPanel::showMenu);
    // Every keystroke in the find field refilters the list.
    connect(ui_.findField, &QLineEdit::textChanged, &entries_, &WordListModel::setFilter);
    // Showing an entry the filter hid (an entry just added) drops the filter.
    connect(&entries_, &WordListModel::filterChanged, this, [this](const QString& text) {
        // An emptied filter while the field is open closes the field, whether selectEntry dropped
        // the filter or the text was deleted.
        if (text.isEmpty() && !ui_.findField->isHidden()) {
            // Blocked so that clearing the text does not loop back into setFilter.
            const QSignalBlocker quiet(ui_.findField);
            ui_.findField->clear();
            ui_.findField->hide();
        }
        showFoundCount();
    });
    // Adding or deleting an entry can change how many are found without any change of filter.
    for (auto changed : {&WordListModel::rowsInserted, &WordListModel::rowsRemoved})
        connect(&entries_, changed, this, &WordListPanel::showFoundCount);
    connect(&entries_, &WordListModel::modelReset, this, &WordListPanel::showFoundCount);
    // Key presses in the field, and in the list, reach findKeyEvent while finding.
    ui_.findField->installEventFilter(this);
    ui_.wordList->installEventFilter(this);
}

void WordListPanel::showMenu(const QPoint& at) {
    // The menu lives only for the blocking exec below.
    QMenu menu(window_);
    menu.addAction(commands_.find);
    menu.addSeparator();
    menu.addAction(commands_.import);
    menu.addAction(commands_.exportTo);
    menu.addAction(commands_.carryOver);
    menu.addSeparator();
    menu.addAction(commands_.protectedWords);
    // The requested point is in viewport coordinates, as for any scroll area.
    menu.exec(ui_.wordList->viewport()->mapToGlobal(at));
}

void WordListPanel::fill(const std::vector<store::ContentRow>& rows) {
    std::vector<store::WordEntry> entries;
    entries.reserve(rows.size());
    // Each stored row becomes an entry with its display form.
    for (const auto& row : rows)
        entries.push_back(store::wordEntry(row));
    entries_.setEntries(std::move(entries));
}

void WordListPanel::reload() {
    try {
        // If the read fails, the list keeps its old entries; the selection and count are reset
        // either way.
        fill(store_.require().readContents());
    } catch (const store::StoreError& e) {
        context_.messages->inform(kNoticeTitle,
                                  QStringLiteral("无法重新读取词库。\n\n") + e.message(),
                                  MessageIcon::Critical);
    }
    clearSelection(ui_.wordList);
    showCount();
}

void WordListPanel::showCount() {
    shell::showCount(context());
}

bool WordListPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui_.wordList->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        // The list selects the entry under the pointer first.
        QMetaObject::invokeMethod(this, &WordListPanel::modifyDoubleClickedWord,
                                  Qt::QueuedConnection);
        // Returning false lets the list handle the click, selection included, before the queued
        // call runs.
        return false;
    }
    // The list's keys go to find handling only while the field is open, so Esc in the list closes
    // it.
    if (watched == ui_.findField || (watched == ui_.wordList && !ui_.findField->isHidden()))
        return findKeyEvent(watched, event);
    return QObject::eventFilter(watched, event);
}

WordListContext WordListPanel::context() {
    // Built fresh for each use; the store pointer is null while no store is open.
    return {&entries_, ui_.wordList, ui_.wordCount, store_.get(), context_.messages};
}

std::optional<int> WordListPanel::requireSelectedEntry() {
    const auto entry = selectedEntry(context());
    if (!entry)
        context_.messages->inform(kNoticeTitle, QStringLiteral("请选择对象！"),
                                  MessageIcon::Information);
    return entry;
}

void WordListPanel::addWord() {
    // The write guard may refuse, and in that case it has already told the user.
    if (store_.refuseWrite())
        return;
    AddWordDialog dialog(context(), window_);
    dialog.exec();
}

void WordListPanel::modifySelectedWord() {
    if (store_.refuseWrite())
        return;
    if (const auto entry = requireSelectedEntry()) {
        ModifyWordDialog dialog(context(), *entry, window_);
        dialog.exec();
    }
}

void WordListPanel::modifyDoubleClickedWord() {
    if (store_.refuseWrite())
        return;
    // A double click on the empty part of the list, with nothing selected,
    // has no entry to modify.
    if (const auto entry = selectedEntry(context())) {
        ModifyWordDialog dialog(context(), *entry, window_);
        dialog.exec();
    }
}

void WordListPanel::deleteSelectedWord() {
    if (store_.refuseWrite())
        return;
    const auto entry = requireSelectedEntry();
    if (!entry)
        return;
    // Nothing is asked without a chosen entry, and any answer but Yes leaves everything as it is.
    if (context_.messages->askYesNo(kNoticeTitle, QStringLiteral("此操作不可恢复，确定删除吗？")) !=
        Answer::Yes)
        return;
    try {
        // The store is written first, by the entry's original word; a refusal leaves the list
        // untouched.
        store_.require().deleteWord(entries_.entry(*entry).original);
    } catch (const store::StoreError& e) {
        reportRefusal(context(), e);
        return;
    }
    // remove sends a row removal only when the entry is shown.
    entries_.remove(*entry);
    // The list would make a neighbour current: the user chose none of them.
    clearSelection(ui_.wordList);
    showCount();
}

void WordListPanel::modifyPair(const QString& word, const QString& replacement, int entryHint) {
    const QString display = store::displayForm(word, replacement);
    auto isThePair = [&](int entry) {
        return entries_.entry(entry).original == word && entries_.entry(entry).display == display;
    };
    // The hint is tried first and used only if it still names the same pair. Otherwise the loop
    // takes the first matching entry from the top, because it stops once entry is set.
    int entry = entryHint < entries_.entryCount() && isThePair(entryHint) ? entryHint : -1;
    for (int e = 0; entry < 0 && e < entries_.entryCount(); ++e)
        if (isThePair(e))
            entry = e;
    // No entry has both the original word and the display form built from this pair.
    if (entry < 0) {
        context_.messages->inform(kNoticeTitle,
                                  QStringLiteral("词库里已经没有“%1 → %2”这个词条了。")
                                      .arg(shownOnOneLine(word), shownOnOneLine(replacement)),
                                  MessageIcon::Information);
        return;
    }
    // Selected first, dropping any filter that hides it, so the user sees which entry the dialog
    // changes.
    selectEntry(context(), entry);
    ModifyWordDialog dialog(context(), entry, window_);
    dialog.exec();
}

void WordListPanel::showFind() {
    ui_.findField->show();
    // Raised over the caption label it covers.
    ui_.findField->raise();
    ui_.findField->setFocus();
    // Selected so that typing replaces the last search.
    ui_.findField->selectAll();
}

void WordListPanel::closeFind() {
    // Taken before clearing, because clearing the filter resets the model and loses the selection;
    // the entry number outlasts the reset.
    const auto chosen = selectedEntry(context());
    // Hidden first, so the filterChanged handler sees a hidden field and leaves it alone.
    ui_.findField->hide();
    ui_.findField->clear();  // which shows every entry again
    if (chosen)
        selectEntry(context(), *chosen);
    ui_.wordList->setFocus();
}

bool WordListPanel::findKeyEvent(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Escape) {
        closeFind();
        // Consumed, so neither the list nor the field also acts on Esc.
        return true;
    }
    if (watched == ui_.findField &&
        (key == Qt::Key_Down || key == Qt::Key_Return || key == Qt::Key_Enter)) {
        ui_.wordList->setFocus();  // on to the entries found
        // When there is no current row, the first row found becomes current, so the arrow keys
        // start there.
        if (!ui_.wordList->currentIndex().isValid())
            ui_.wordList->setCurrentIndex(entries_.index(0));
        return true;
    }
    return false;
}

// The count sits right of the text typed, left of the clear button.
void WordListPanel::showFoundCount() {
    QLineEdit* field = ui_.findField;
    QLabel* count = ui_.foundCount;
    // With no search text there is no count and no reserved margin.
    if (field->text().isEmpty()) {
        count->hide();
        field->setTextMargins({});
        return;
    }
    count->setText(QStringLiteral("找到 %1 条").arg(entries_.rowCount()));
    count->adjustSize();
    // The right margin keeps the typed text from running under the count.
    field->setTextMargins(0, 0, count->width() + kFoundCountGap, 0);
    // The clear button is the line edit's QToolButton child; without one, the count sits at the
    // field's right edge.
    const auto* clear = field->findChild<QToolButton*>();
    const int right = clear ? clear->x() : field->width();
    // Right-aligned to that edge and centred vertically.
    count->move(right - count->width(), (field->height() - count->height()) / 2);
    count->show();
}

void WordListPanel::importWords() {
    // Import needs an open store and must pass the write guard.
    if (!store_.get() || store_.refuseWrite())
        return;
    ImportWordsDialog dialog(*store_.get(), *context_.messages, context_.chooseFile, window_);
    // Only an accepted import rereads the whole list from the store.
    if (dialog.exec() == QDialog::Accepted)
        reload();
}

void WordListPanel::exportWords() {
    // Export is not checked against the write guard, only against an open store.
    if (!store_.get())
        return;
    ExportWordsDialog dialog(*store_.get(), *context_.messages, context_.chooseFile, window_);
    dialog.exec();
}

void WordListPanel::carryOverOldLibrary() {
    if (!store_.get() || store_.refuseWrite())
        return;
    CarryOverDialog dialog(*store_.get(), *context_.messages, context_.chooseFile, window_);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Reread first, so the list holds the carried-over words before settingsCarriedOver is
    // emitted.
    reload();
    emit settingsCarriedOver();
}

}  // namespace zv::shell
