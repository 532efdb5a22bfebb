/*
 * Builds the export dialog on top of FileTaskDialog, adding choices of form, encoding and line
 * break plus a skip option, and runs store::exportLibrary when 导出 is pressed. options() turns the
 * four controls back into ExportOptions through each combo item's data. tell() lists the problems
 * the export found. It warns and leaves the dialog open when nothing was written, and closes the
 * dialog only after a complete export that skipped no pairs.
 */
#include "shell/ExportWordsDialog.h"

#include "shell/DialogParts.h"
#include "util/Files.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>

namespace zv::shell {

namespace {

// The encodings offered, in combo order; with no other selection made, the first is preselected.
const TextEncoding kEncodings[] = {TextEncoding::Utf8, TextEncoding::Gbk, TextEncoding::Gb18030};

// Problems shown in the dialog.
constexpr std::size_t kProblemsShown = 500;

// With no saveListText given, no save button is made, so the problems list can be read but not
// saved to a file.
FileTaskSetup exportSetup() {
    return {
        .objectName = "exportWordsDialog",
        .windowTitle = QStringLiteral("导出词库"),
        .fileLabel = QStringLiteral("文件："),
        .question = {FileQuestion::Kind::Save,
                     QStringLiteral("导出到"),
                     QStringLiteral("文本文件 (*.txt);;所有文件 (*)"),
                     {}},
        .actionText = QStringLiteral("导出"),
        .actionName = "exportButton",
        .listName = "problems",
    };
}

}  // namespace

ExportWordsDialog::ExportWordsDialog(store::Store& store, Messages& messages,
                                     FileChooser chooseFile, QWidget* parent)
    : FileTaskDialog(exportSetup(), messages, std::move(chooseFile), parent), store_(store) {
    // Built without 自动判断, so every item's data is a real form that options() can cast back.
    formBox_ = pairFormBox(this, false);
    formBox_->setObjectName(QStringLiteral("formBox"));
    encodingBox_ = encodingBox(this, kEncodings, false);
    lineBreakBox_ = new QComboBox(this);
    lineBreakBox_->setObjectName(QStringLiteral("lineBreakBox"));
    // Each item's data is the LineBreaks value that options() reads back.
    lineBreakBox_->addItem(QStringLiteral("LF（Linux、macOS）"), int(LineBreaks::Lf));
    lineBreakBox_->addItem(QStringLiteral("CR LF（Windows）"), int(LineBreaks::CrLf));
    skipUnwritable_ = new QCheckBox(QStringLiteral("跳过无法写出的词条（并列出它们）"), this);
    skipUnwritable_->setObjectName(QStringLiteral("skipUnwritable"));
    form()->addRow(QStringLiteral("格式："), formBox_);
    form()->addRow(QStringLiteral("编码："), encodingBox_);
    form()->addRow(QStringLiteral("换行："), lineBreakBox_);
    form()->addRow(QString(), skipUnwritable_);
    // Export reports through messages and the problems list, so the summary line is kept out of
    // the layout.
    summary()->hide();
    // Connected here because the base class creates the action button but gives it no task.
    connect(actionButton(), &QPushButton::clicked, this, &ExportWordsDialog::exportToFile);
}

store::ExportOptions ExportWordsDialog::options() const {
    return {store::PairForm(formBox_->currentData().toInt()),
            TextEncoding(encodingBox_->currentData().toInt()),
            LineBreaks(lineBreakBox_->currentData().toInt()), skipUnwritable_->isChecked()};
}

void ExportWordsDialog::exportToFile() {
    // The field's text is taken exactly as typed; an empty field gets a hint instead of an export.
    const QString file = path();
    if (file.isEmpty()) {
        messages().inform(kNoticeTitle, QStringLiteral("请选择导出到哪个文件。"),
                          MessageIcon::Information);
        return;
    }
    // This is the only overwrite question for the file, whether its name was typed or picked
    // through 浏览…, because the Save file question turns off the dialog's own confirmation.
    if (!mayWriteOver(messages(), file))
        return;
    try {
        // A StoreError or FileError ends in a critical message and leaves the dialog open for
        // another try.
        tell(store::exportLibrary(store_, file, options()));
    } catch (const store::StoreError& e) {
        messages().inform(kNoticeTitle, e.message(), MessageIcon::Critical);
    } catch (const FileError& e) {
        messages().inform(kNoticeTitle, e.message(), MessageIcon::Critical);
    }
}

void ExportWordsDialog::tell(const store::ExportResult& result) {
    // No whole-list function is passed, and each export refills the list or, when there are no
    // problems, hides it.
    showList(store::exportProblemsReport(result.problems, kProblemsShown), nullptr, {});
    // An incomplete export wrote nothing; the advice depends on whether any form at all could hold
    // the failing pairs.
    if (!result.complete) {
        messages().inform(
            kNoticeTitle,
            QStringLiteral("有 %1 个词条无法准确写出，没有导出。").arg(result.problems.size()) +
                (store::onlyUnwritableInAnyForm(result.problems)
                     ? QStringLiteral("任何格式都写不出它们，可以选择“跳过无法写出的词条”。")
                     : QStringLiteral("请换一种格式或编码，或选择“跳过无法写出的词条”。")),
            MessageIcon::Warning);
        return;
    }
    messages().inform(
        kNoticeTitle,
        QStringLiteral("已导出 %1 个词条。").arg(result.written) +
            (result.problems.empty() ? QString()
                                     : QStringLiteral("跳过了 %1 个无法写出的词条（见列表）。")
                                           .arg(result.problems.size())),
        MessageIcon::Information);
    // After skipping, the dialog stays open so the listed pairs can be read; for example, 120
    // written and 3 skipped keeps it up.
    if (result.problems.empty())
        accept();
}

}  // namespace zv::shell
