#include "shell/CarryOverDialog.h"

#include "shell/DialogParts.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace zv::shell {

CarryOverDialog::CarryOverDialog(store::WordLibrary& library, Messages& messages, QWidget* parent)
    : QDialog(parent), library_(library), messages_(messages) {
    setObjectName(QStringLiteral("carryOverDialog"));
    setWindowTitle(QStringLiteral("转换旧版词库"));
    const FileRow file = fileRow(this, QStringLiteral("选择旧版程序的 LikeWords.db"),
                                 QStringLiteral("旧版词库 (*.db *.mdb);;所有文件 (*)"), false);
    fileField_ = file.field;
    auto* add = new QRadioButton(QStringLiteral("添加到现有词库（已有的原词跳过）"), this);
    add->setChecked(true);
    replace_ = new QRadioButton(QStringLiteral("替换现有词库的全部词条"), this);
    replace_->setObjectName(QStringLiteral("replace"));
    auto* modes = new QVBoxLayout;
    modes->addWidget(add);
    modes->addWidget(replace_);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("旧词库文件："), file.layout);
    form->addRow(QStringLiteral("词条："), modes);
    summary_ = new QLabel(
        QStringLiteral("旧版 Windows 程序的词库（data\\LikeWords.db）只会被读取，不会被改动。"),
        this);
    summary_->setObjectName(QStringLiteral("summary"));
    summary_->setTextFormat(Qt::PlainText);
    summary_->setWordWrap(true);

    auto* buttons = new QDialogButtonBox(this);
    carryOverButton_ = buttons->addButton(QStringLiteral("转换"), QDialogButtonBox::AcceptRole);
    carryOverButton_->setObjectName(QStringLiteral("carryOverButton"));
    carryOverButton_->setEnabled(false);
    for (QAbstractButton* button : buttons->buttons())
        static_cast<QPushButton*>(button)->setAutoDefault(false);
    buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(summary_);
    layout->addWidget(buttons);
    connect(fileField_, &QLineEdit::editingFinished, this, &CarryOverDialog::readOldFile);
    connect(fileField_, &QLineEdit::textEdited, this, [this] {
        legacy_.reset();
        carryOverButton_->setEnabled(false);
    });
    connect(carryOverButton_, &QPushButton::clicked, this, &CarryOverDialog::carryOver);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void CarryOverDialog::readOldFile() {
    legacy_.reset();
    try {
        legacy_ = store::readLegacyLibrary(fileField_->text());
        summary_->setText(QStringLiteral("旧词库有 %1 个词条。转换后，关键词和三个选项也会改为"
                                         "旧词库中的设置。旧词库文件不会被改动。")
                              .arg(legacy_->contents.size()));
    } catch (const store::LegacyError& e) {
        summary_->setText(e.message());
    }
    carryOverButton_->setEnabled(legacy_.has_value());
}

void CarryOverDialog::carryOver() {
    if (!legacy_)
        return;
    try {
        const auto counts = library_.carryOver(
            *legacy_, replace_->isChecked() ? store::WordLibrary::CarryOver::Replace
                                            : store::WordLibrary::CarryOver::Add);
        messages_.inform(kNoticeTitle,
                         QStringLiteral("转换完成：添加 %1 个词条，跳过 %2 个已有的原词。")
                             .arg(counts.added)
                             .arg(counts.skipped),
                         MessageIcon::Information);
        accept();
    } catch (const store::StoreError& e) {
        messages_.inform(kNoticeTitle, QStringLiteral("转换失败，词库没有改变。\n\n") + e.message(),
                         MessageIcon::Critical);
    }
}

}  // namespace zv::shell
