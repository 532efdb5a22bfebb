/*
 * Builds the add and modify dialogs for word pairs. The base constructor lays out two fields and
 * two buttons and wires cancel to reject, and each subclass wires the action button to its own
 * slot. Both slots write through the store first and touch the list model only when the write
 * succeeds. A StoreError is reported with reportRefusal, and the list stays as it was.
 */
#include "shell/WordDialogs.h"

#include "shell/resources/Art.h"
#include "util/Text.h"
#include "util/Twips.h"

#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>

namespace zv::shell {

WordDialog::WordDialog(WordListContext context, const QString& caption, const QString& action,
                       QWidget* parent)
    : QDialog(parent), context_(context) {
    setWindowTitle(caption);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    // The size is fixed, to match the twips-based layout of the controls below.
    setFixedSize(twipsRect(0, 0, 6645, 1065).size());
    setWindowIcon(art::programIcon());
    setCursor(art::penCursor());
    // Gives each control its object name and geometry. Line edits get an I-beam cursor and
    // everything else an arrow, in place of the dialog's pen cursor.
    auto place = [](QWidget* w, const char* name, QRect at) {
        w->setObjectName(QString::fromLatin1(name));
        w->setGeometry(at);
        w->setCursor(w->inherits("QLineEdit") ? Qt::IBeamCursor : Qt::ArrowCursor);
    };
    auto* label1 = new QLabel(QStringLiteral("原词："), this);
    place(label1, "Label1", twipsRect(120, 240, 540, 180));
    // The label is resized from its placed size to fit its text.
    label1->adjustSize();
    wordField = new QLineEdit(this);
    place(wordField, "Text1", twipsRect(720, 240, 2415, 270));
    auto* label2 = new QLabel(QStringLiteral("替换成："), this);
    place(label2, "Label2", twipsRect(3240, 240, 720, 180));
    label2->adjustSize();
    replacementField = new QLineEdit(this);
    place(replacementField, "Text2", twipsRect(4080, 240, 2415, 270));
    actionButton = new QPushButton(action, this);
    place(actionButton, "Command1", twipsRect(2160, 600, 975, 375));
    // The default button, so Enter in either field triggers the add or the modify.
    actionButton->setDefault(true);
    cancelButton = new QPushButton(QStringLiteral("取 消"), this);
    place(cancelButton, "Command2", twipsRect(3480, 600, 1095, 375));
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

void WordDialog::notice(const QString& text) const {
    context_.messages->inform(kNoticeTitle, text, MessageIcon::Information);
}

AddWordDialog::AddWordDialog(WordListContext context, QWidget* parent)
    : WordDialog(context, QStringLiteral("添加词库"), QStringLiteral("添 加"), parent) {
    setObjectName(QStringLiteral("Form2"));
    connect(actionButton, &QPushButton::clicked, this, &AddWordDialog::add);
}

void AddWordDialog::add() {
    // Checked on the raw text, before trimming: both fields must hold something.
    if (wordField->text().isEmpty() || replacementField->text().isEmpty()) {
        notice(QStringLiteral("错误！"));
        return;
    }
    const QString word = trimSpaces(wordField->text());
    const QString replacement = trimSpaces(replacementField->text());
    std::optional<store::ContentRow> existing;
    try {
        // A returned row means the word is already stored; in that case no entry is appended to
        // the list.
        existing = context_.store->addWord(word, replacement);
    } catch (const store::StoreError& e) {
        reportRefusal(context_, e);
        return;
    }
    if (existing) {
        // Joins the existing record's conText and contentKey with a space and selects the first
        // entry whose display contains that text. If no entry contains it, nothing is selected.
        selectFirstEntryContaining(existing->conText.value_or(QString()) + u' ' +
                                   existing->contentKey.value_or(QString()));
        notice(QStringLiteral("词条已存在，请修改！"));
        return;
    }
    // The new entry's display is the word, a space and the replacement: "ab" and "cd" give "ab
    // cd". selectEntry drops a filter that would hide the new entry. The dialog stays open for the
    // next pair.
    selectEntry(context_, context_.model->append({word + u' ' + replacement, word}));
    showCount(context_);
    notice(QStringLiteral("添加成功！"));
}

void AddWordDialog::selectFirstEntryContaining(const QString& text) {
    // Scans in entry order, so when several entries match, the earliest wins.
    for (int entry = 0; entry < context_.model->entryCount(); ++entry) {
        if (context_.model->entry(entry).display.contains(text)) {
            selectEntry(context_, entry);
            return;
        }
    }
}

ModifyWordDialog::ModifyWordDialog(WordListContext context, int entry, QWidget* parent)
    : WordDialog(context, QStringLiteral("修改词库"), QStringLiteral("修 改"), parent),
      entry_(entry) {
    setObjectName(QStringLiteral("Form3"));
    // The original word picks the records to change, so it cannot be edited; the grey base shows
    // this.
    wordField->setReadOnly(true);
    QPalette palette = wordField->palette();
    palette.setColor(QPalette::Base, QColor(0xE0, 0xE0, 0xE0));
    wordField->setPalette(palette);
    // The load: the entry's word and replacement.
    wordField->setText(context_.model->shownWord(entry_));
    replacementField->setText(context_.model->shownReplacement(entry_));
    connect(actionButton, &QPushButton::clicked, this, &ModifyWordDialog::modify);
}

void ModifyWordDialog::modify() {
    if (replacementField->text().isEmpty()) {
        notice(QStringLiteral("错误！"));
        return;
    }
    const QString replacement = trimSpaces(replacementField->text());
    try {
        context_.store->modifyWord(context_.model->entry(entry_).original, replacement);
    } catch (const store::StoreError& e) {
        reportRefusal(context_, e);
        return;
    }
    // Only after the store accepted the change is the display rebuilt from the shown word and the
    // new replacement. accept then closes the dialog.
    context_.model->setDisplay(entry_, wordField->text() + u' ' + replacement);
    notice(QStringLiteral("修改成功！"));
    accept();
}

}  // namespace zv::shell
