#include "shell/DialogParts.h"

#include "store/PairText.h"
#include "util/Files.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>

namespace zv::shell {

FileRow fileRow(QWidget* dialog, const QString& title, const QString& filter, bool forSaving) {
    auto* layout = new QHBoxLayout;
    auto* field = new QLineEdit(dialog);
    field->setObjectName(QStringLiteral("fileField"));
    field->setMinimumWidth(320);
    auto* browse = new QPushButton(QStringLiteral("浏览…"), dialog);
    layout->addWidget(field);
    layout->addWidget(browse);
    QObject::connect(browse, &QPushButton::clicked, dialog, [=] {
        const QString chosen =
            forSaving ? QFileDialog::getSaveFileName(dialog, title, field->text(), filter)
                      : QFileDialog::getOpenFileName(dialog, title, field->text(), filter);
        if (!chosen.isEmpty()) {
            field->setText(chosen);
            emit field->editingFinished();
        }
    });
    return {layout, field};
}

QComboBox* pairFormBox(QWidget* parent, bool withAutomatic) {
    auto* box = new QComboBox(parent);
    if (withAutomatic)
        box->addItem(QStringLiteral("自动判断"), -1);
    for (store::PairForm form : store::kPairForms)
        box->addItem(store::formLabel(form), int(form));
    return box;
}

QComboBox* encodingBox(QWidget* parent, std::span<const TextEncoding> encodings,
                       bool withAutomatic) {
    auto* box = new QComboBox(parent);
    box->setObjectName(QStringLiteral("encodingBox"));
    if (withAutomatic)
        box->addItem(QStringLiteral("自动判断"), -1);
    for (TextEncoding encoding : encodings)
        box->addItem(encodingName(encoding), int(encoding));
    return box;
}

QPlainTextEdit* hiddenListBox(QWidget* parent, const char* objectName) {
    auto* box = new QPlainTextEdit(parent);
    box->setObjectName(QString::fromLatin1(objectName));
    box->setReadOnly(true);
    box->setLineWrapMode(QPlainTextEdit::NoWrap);
    box->hide();
    return box;
}

void saveList(Messages& messages, const QString& path, const QString& list) {
    try {
        writeFileAtomically(path, QByteArray(list.toUtf8() + '\n'));
    } catch (const FileError& e) {
        messages.inform(kNoticeTitle, e.message(), MessageIcon::Critical);
    }
}

QString chooseFileToSave(const std::function<QString(const FileQuestion&)>& chooseFile,
                         Messages& messages, const FileQuestion& question) {
    if (!chooseFile)
        return {};
    const QString path = chooseFile(question);
    if (path.isEmpty() || !QFileInfo::exists(path) ||
        messages.askYesNo(kNoticeTitle,
                          QStringLiteral("文件 %1 已经存在，要替换它吗？").arg(path)) ==
            Answer::Yes)
        return path;
    return {};
}

ProgressShown::ProgressShown(QWidget* parent, const QString& label)
    : dialog_(std::make_unique<QProgressDialog>(label, QStringLiteral("取消"), 0, 0, parent)) {
    auto* text = new QLabel(label);
    text->setTextFormat(Qt::PlainText);  // it may hold a file name
    dialog_->setLabel(text);
    dialog_->setWindowModality(Qt::WindowModal);
    dialog_->setMinimumDuration(400);
    dialog_->setAutoClose(false);
    dialog_->setAutoReset(false);
}

ProgressShown::~ProgressShown() = default;

store::Progress ProgressShown::callback() {
    QProgressDialog* dialog = dialog_.get();
    return [dialog](qint64 done, qint64 total) {
        dialog->setMaximum(int(std::min<qint64>(total, INT_MAX)));
        dialog->setValue(int(std::min<qint64>(done, INT_MAX)));  // lets the window breathe
        return !dialog->wasCanceled();
    };
}

}  // namespace zv::shell
