#include "shell/ExportWordsDialog.h"

#include "shell/DialogParts.h"
#include "store/WordExport.h"
#include "util/Files.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zv::shell {

namespace {

const TextEncoding kEncodings[] = {TextEncoding::Utf8, TextEncoding::Gbk, TextEncoding::Gb18030};

}  // namespace

ExportWordsDialog::ExportWordsDialog(store::WordLibrary& library, Messages& messages,
                                     QWidget* parent)
    : QDialog(parent), library_(library), messages_(messages) {
    setObjectName(QStringLiteral("exportWordsDialog"));
    setWindowTitle(QStringLiteral("导出词库"));
    const FileRow file = fileRow(this, QStringLiteral("导出到"),
                                 QStringLiteral("文本文件 (*.txt);;所有文件 (*)"), true);
    fileField_ = file.field;
    formBox_ = pairFormBox(this, false);
    formBox_->setObjectName(QStringLiteral("formBox"));
    encodingBox_ = encodingBox(this, kEncodings, false);
    lineBreakBox_ = new QComboBox(this);
    lineBreakBox_->setObjectName(QStringLiteral("lineBreakBox"));
    lineBreakBox_->addItem(QStringLiteral("LF（Linux、macOS）"), int(LineBreaks::Lf));
    lineBreakBox_->addItem(QStringLiteral("CR LF（Windows）"), int(LineBreaks::CrLf));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("文件："), file.layout);
    form->addRow(QStringLiteral("格式："), formBox_);
    form->addRow(QStringLiteral("编码："), encodingBox_);
    form->addRow(QStringLiteral("换行："), lineBreakBox_);
    skipUnwritable_ = new QCheckBox(QStringLiteral("跳过无法写出的词条（并列出它们）"), this);
    skipUnwritable_->setObjectName(QStringLiteral("skipUnwritable"));
    form->addRow(QString(), skipUnwritable_);
    problems_ = hiddenListBox(this, "problems");

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* exportButton =
        buttons->addButton(QStringLiteral("导出"), QDialogButtonBox::AcceptRole);
    exportButton->setAutoDefault(false);
    exportButton->setObjectName(QStringLiteral("exportButton"));
    buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(problems_);
    layout->addWidget(buttons);
    connect(exportButton, &QPushButton::clicked, this, &ExportWordsDialog::exportToFile);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void ExportWordsDialog::exportToFile() {
    const QString path = fileField_->text();
    if (path.isEmpty()) {
        messages_.inform(kNoticeTitle, QStringLiteral("请选择导出到哪个文件。"),
                         MessageIcon::Information);
        return;
    }
    const store::ExportOptions options{store::PairForm(formBox_->currentData().toInt()),
                                       TextEncoding(encodingBox_->currentData().toInt()),
                                       LineBreaks(lineBreakBox_->currentData().toInt()),
                                       skipUnwritable_->isChecked()};
    try {
        const store::ExportResult result = store::exportLibrary(library_, path, options);
        problems_->setVisible(!result.problems.empty());
        problems_->setPlainText(store::exportProblemsReport(result.problems, 500));
        if (!result.complete) {
            messages_.inform(
                kNoticeTitle,
                QStringLiteral("有 %1 个词条无法准确写出，没有导出。").arg(result.problems.size()) +
                    (store::onlyUnwritableInAnyForm(result.problems)
                         ? QStringLiteral("任何格式都写不出它们，可以选择“跳过无法写出的词条”。")
                         : QStringLiteral("请换一种格式或编码，或选择“跳过无法写出的词条”。")),
                MessageIcon::Warning);
            return;
        }
        messages_.inform(
            kNoticeTitle,
            QStringLiteral("已导出 %1 个词条。").arg(result.written) +
                (result.problems.empty() ? QString()
                                         : QStringLiteral("跳过了 %1 个无法写出的词条（见列表）。")
                                               .arg(result.problems.size())),
            MessageIcon::Information);
        if (result.problems.empty())
            accept();
    } catch (const store::StoreError& e) {
        messages_.inform(kNoticeTitle, e.message(), MessageIcon::Critical);
    } catch (const FileError& e) {
        messages_.inform(kNoticeTitle, e.message(), MessageIcon::Critical);
    }
}

}  // namespace zv::shell
