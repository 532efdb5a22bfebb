#include "store/ui/WordDialogs.h"

#include "shell/resources/Art.h"
#include "util/Text.h"

#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <cmath>

namespace zv::store::ui {

namespace {

QRect twips(double left, double top, double width, double height) {
    auto px = [](double t) { return int(std::lround(t / 15.0)); };
    return {px(left), px(top), px(width), px(height)};
}

// The layout both dialogs share; returns the two fields and two buttons.
struct DialogControls {
    QLineEdit* text1;
    QLineEdit* text2;
    QPushButton* command1;
    QPushButton* command2;
};

DialogControls layOut(QDialog* dialog, const QString& caption, const QString& action) {
    dialog->setWindowTitle(caption);
    dialog->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint);
    dialog->setFixedSize(twips(0, 0, 6645, 1065).size());
    dialog->setWindowIcon(art::programIcon());
    dialog->setCursor(art::penCursor());
    auto place = [](QWidget* w, const char* name, QRect at) {
        w->setObjectName(QString::fromLatin1(name));
        w->setGeometry(at);
        w->setCursor(w->inherits("QLineEdit") ? Qt::IBeamCursor : Qt::ArrowCursor);
    };
    auto* label1 = new QLabel(QStringLiteral("原词："), dialog);
    place(label1, "Label1", twips(120, 240, 540, 180));
    label1->adjustSize();
    DialogControls c{new QLineEdit(dialog), new QLineEdit(dialog), new QPushButton(action, dialog),
                     new QPushButton(QStringLiteral("取 消"), dialog)};
    place(c.text1, "Text1", twips(720, 240, 2415, 270));
    auto* label2 = new QLabel(QStringLiteral("替换成："), dialog);
    place(label2, "Label2", twips(3240, 240, 720, 180));
    label2->adjustSize();
    place(c.text2, "Text2", twips(4080, 240, 2415, 270));
    place(c.command1, "Command1", twips(2160, 600, 975, 375));
    place(c.command2, "Command2", twips(3480, 600, 1095, 375));
    c.command1->setDefault(true);
    return c;
}

void notice(const WordListContext& context, const QString& text) {
    context.messages->inform(kNoticeTitle, text, MessageIcon::Information);
}

}  // namespace

Form2::Form2(WordListContext context, QWidget* parent) : QDialog(parent), context_(context) {
    setObjectName(QStringLiteral("Form2"));
    const DialogControls c = layOut(this, QStringLiteral("添加词库"), QStringLiteral("添 加"));
    Text1 = c.text1;
    Text2 = c.text2;
    Command1 = c.command1;
    Command2 = c.command2;
    connect(Command1, &QPushButton::clicked, this, &Form2::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &Form2::Command2_Click);
}

void Form2::Command1_Click() {
    if (Text1->text().isEmpty() || Text2->text().isEmpty()) {
        notice(context_, QStringLiteral("错误！"));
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
    if (existing) {
        selectFirstEntryContaining(existing->conText.value_or(QString()) + u' ' +
                                   existing->contentKey.value_or(QString()));
        notice(context_, QStringLiteral("词条已存在，请修改！"));
        return;
    }
    context_.list->addItem(makeEntry({word + u' ' + replacement, word}));
    context_.list->setCurrentRow(context_.list->count() - 1);
    showCount(context_);
    notice(context_, QStringLiteral("添加成功！"));
}

void Form2::selectFirstEntryContaining(const QString& text) {
    for (int i = 0; i < context_.list->count(); ++i) {
        if (context_.list->item(i)->text().contains(text)) {
            context_.list->setCurrentRow(i);
            return;
        }
    }
}

void Form2::Command2_Click() {
    reject();
}

Form3::Form3(WordListContext context, QListWidgetItem* entry, QWidget* parent)
    : QDialog(parent), context_(context), entry_(entry) {
    setObjectName(QStringLiteral("Form3"));
    const DialogControls c = layOut(this, QStringLiteral("修改词库"), QStringLiteral("修 改"));
    Text1 = c.text1;
    Text2 = c.text2;
    Command1 = c.command1;
    Command2 = c.command2;
    Text1->setReadOnly(true);
    QPalette palette = Text1->palette();
    palette.setColor(QPalette::Base, QColor(0xE0, 0xE0, 0xE0));
    Text1->setPalette(palette);
    // The load: the entry's word and replacement.
    Text1->setText(shownWord(entry_));
    Text2->setText(shownReplacement(entry_));
    connect(Command1, &QPushButton::clicked, this, &Form3::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &Form3::Command2_Click);
}

void Form3::Command1_Click() {
    if (Text2->text().isEmpty()) {
        notice(context_, QStringLiteral("错误！"));
        return;
    }
    const QString replacement = trimSpaces(Text2->text());
    try {
        context_.library->modifyWord(originalOf(entry_), replacement);
    } catch (const StoreError& e) {
        reportRefusal(context_, e);
        return;
    }
    entry_->setText(Text1->text() + u' ' + replacement);
    notice(context_, QStringLiteral("修改成功！"));
    accept();
}

void Form3::Command2_Click() {
    reject();
}

}  // namespace zv::store::ui
