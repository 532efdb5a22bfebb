/*
 * The add and modify dialogs over the word library and its on-screen list. WordDialog builds the
 * shared layout; each subclass wires Command1 to its own handler. A handler trims the input and
 * asks the library to change first. It touches the list entry only when no StoreError was thrown.
 * A refusal is reported and leaves the dialog open, with the typed text kept.
 */
#include "store/ui/WordDialogs.h"

#include "shell/resources/Art.h"
#include "util/Text.h"
#include "util/Twips.h"

#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>

namespace zv::store::ui {

WordDialog::WordDialog(WordListContext context, const QString& caption, const QString& action,
                       QWidget* parent)
    : QDialog(parent), context_(context) {
    setWindowTitle(caption);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    // Every size and place is given in twips and converted by twipsRect, so the dialog cannot be
    // resized.
    setFixedSize(twipsRect(0, 0, 6645, 1065).size());
    setWindowIcon(art::programIcon());
    setCursor(art::penCursor());
    auto place = [](QWidget* w, const char* name, QRect at) {
        w->setObjectName(QString::fromLatin1(name));
        w->setGeometry(at);
        // Edit fields get the text cursor; labels and buttons get the arrow, overriding the
        // dialog's pen cursor.
        w->setCursor(w->inherits("QLineEdit") ? Qt::IBeamCursor : Qt::ArrowCursor);
    };
    auto* label1 = new QLabel(QStringLiteral("原词："), this);
    place(label1, "Label1", twipsRect(120, 240, 540, 180));
    // The label is resized to fit its text, so the twips width given above is only a starting
    // size.
    label1->adjustSize();
    Text1 = new QLineEdit(this);
    place(Text1, "Text1", twipsRect(720, 240, 2415, 270));
    auto* label2 = new QLabel(QStringLiteral("替换成："), this);
    place(label2, "Label2", twipsRect(3240, 240, 720, 180));
    label2->adjustSize();
    Text2 = new QLineEdit(this);
    place(Text2, "Text2", twipsRect(4080, 240, 2415, 270));
    Command1 = new QPushButton(action, this);
    place(Command1, "Command1", twipsRect(2160, 600, 975, 375));
    Command1->setDefault(true);
    Command2 = new QPushButton(QStringLiteral("取 消"), this);
    place(Command2, "Command2", twipsRect(3480, 600, 1095, 375));
    // Only cancel is wired here; Command1 gets its handler in Form2 or Form3.
    connect(Command2, &QPushButton::clicked, this, &QDialog::reject);
}

void WordDialog::notice(const QString& text) const {
    context_.messages->inform(kNoticeTitle, text, MessageIcon::Information);
}

Form2::Form2(WordListContext context, QWidget* parent)
    : WordDialog(context, QStringLiteral("添加词库"), QStringLiteral("添 加"), parent) {
    setObjectName(QStringLiteral("Form2"));
    connect(Command1, &QPushButton::clicked, this, &Form2::Command1_Click);
}

void Form2::Command1_Click() {
    // The check is on the untrimmed text; trimming happens only after it passes.
    if (Text1->text().isEmpty() || Text2->text().isEmpty()) {
        notice(QStringLiteral("错误！"));
        return;
    }
    const QString word = trimSpaces(Text1->text());
    const QString replacement = trimSpaces(Text2->text());
    std::optional<ContentRow> existing;
    try {
        existing = context_.library->addWord(word, replacement);
    } catch (const StoreError& e) {
        reportRefusal(context_, e);
        return;
    }
    // A returned row means the library already holds this word. Its entry, shown as "word
    // replacement" with a null field read as empty, is selected instead of adding a new one.
    if (existing) {
        selectFirstEntryContaining(existing->conText.value_or(QString()) + u' ' +
                                   existing->contentKey.value_or(QString()));
        notice(QStringLiteral("词条已存在，请修改！"));
        return;
    }
    // The new entry is appended and selected. The dialog is not accepted, so it stays open for the
    // next word.
    context_.list->addItem(makeEntry({word + u' ' + replacement, word}));
    context_.list->setCurrentRow(context_.list->count() - 1);
    showCount(context_);
    notice(QStringLiteral("添加成功！"));
}

void Form2::selectFirstEntryContaining(const QString& text) {
    for (int i = 0; i < context_.list->count(); ++i) {
        // This is a substring match, so the first entry whose text merely contains the pair is
        // selected.
        if (context_.list->item(i)->text().contains(text)) {
            context_.list->setCurrentRow(i);
            return;
        }
    }
}

Form3::Form3(WordListContext context, QListWidgetItem* entry, QWidget* parent)
    : WordDialog(context, QStringLiteral("修改词库"), QStringLiteral("修 改"), parent),
      entry_(entry) {
    setObjectName(QStringLiteral("Form3"));
    Text1->setReadOnly(true);
    QPalette palette = Text1->palette();
    palette.setColor(QPalette::Base, QColor(0xE0, 0xE0, 0xE0));
    Text1->setPalette(palette);
    // The load: the entry's word and replacement.
    Text1->setText(shownWord(entry_));
    Text2->setText(shownReplacement(entry_));
    connect(Command1, &QPushButton::clicked, this, &Form3::Command1_Click);
}

void Form3::Command1_Click() {
    if (Text2->text().isEmpty()) {
        notice(QStringLiteral("错误！"));
        return;
    }
    const QString replacement = trimSpaces(Text2->text());
    try {
        // The library is changed first; the entry's text is rewritten only if this call does not
        // throw.
        context_.library->modifyWord(originalOf(entry_), replacement);
    } catch (const StoreError& e) {
        reportRefusal(context_, e);
        return;
    }
    entry_->setText(Text1->text() + u' ' + replacement);
    notice(QStringLiteral("修改成功！"));
    accept();
}

}  // namespace zv::store::ui
