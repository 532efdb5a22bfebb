#include "shell/ImportWordsDialog.h"

#include "shell/DialogParts.h"
#include "util/Files.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace zv::shell {

namespace {

// Bad lines shown in the dialog; all of them can be saved.
constexpr std::size_t kBadLinesShown = 200;

const TextEncoding kEncodings[] = {TextEncoding::Utf8,    TextEncoding::Gbk,
                                   TextEncoding::Gb18030, TextEncoding::Big5,
                                   TextEncoding::Utf16Le, TextEncoding::Utf16Be};

}  // namespace

ImportWordsDialog::ImportWordsDialog(store::WordLibrary& library, Messages& messages,
                                     QWidget* parent)
    : QDialog(parent), library_(library), messages_(messages) {
    setObjectName(QStringLiteral("importWordsDialog"));
    setWindowTitle(QStringLiteral("导入词库"));
    const FileRow file =
        fileRow(this, QStringLiteral("选择词库文本文件"),
                QStringLiteral("文本文件 (*.txt *.csv *.tsv);;所有文件 (*)"), false);
    fileField_ = file.field;
    formBox_ = pairFormBox(this, true);
    formBox_->setObjectName(QStringLiteral("formBox"));
    encodingBox_ = encodingBox(this, kEncodings, true);
    auto* skipExisting = new QRadioButton(QStringLiteral("跳过（保留词库中的词条）"), this);
    skipExisting->setChecked(true);
    replaceExisting_ = new QRadioButton(QStringLiteral("改用文件中的替换词"), this);
    replaceExisting_->setObjectName(QStringLiteral("replaceExisting"));
    auto* duplicates = new QVBoxLayout;
    duplicates->addWidget(skipExisting);
    duplicates->addWidget(replaceExisting_);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("文件："), file.layout);
    form->addRow(QStringLiteral("格式："), formBox_);
    form->addRow(QStringLiteral("编码："), encodingBox_);
    form->addRow(QStringLiteral("重复的原词："), duplicates);

    summary_ = new QLabel(QStringLiteral("请选择一个“原词→替换词”格式的文本文件。"), this);
    summary_->setObjectName(QStringLiteral("summary"));
    summary_->setTextFormat(Qt::PlainText);
    summary_->setWordWrap(true);
    badLines_ = hiddenListBox(this, "badLines");

    auto* buttons = new QDialogButtonBox(this);
    importButton_ = buttons->addButton(QStringLiteral("导入"), QDialogButtonBox::AcceptRole);
    importButton_->setObjectName(QStringLiteral("importButton"));
    importButton_->setEnabled(false);
    // Enter in the file field shows the plan; only a click writes it.
    for (QAbstractButton* button : buttons->buttons())
        static_cast<QPushButton*>(button)->setAutoDefault(false);
    saveBadLinesButton_ =
        buttons->addButton(QStringLiteral("保存问题行…"), QDialogButtonBox::ActionRole);
    saveBadLinesButton_->hide();
    buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(summary_);
    layout->addWidget(badLines_);
    layout->addWidget(buttons);

    connect(fileField_, &QLineEdit::editingFinished, this, &ImportWordsDialog::planFromFile);
    connect(fileField_, &QLineEdit::textEdited, this, [this] {
        plan_.reset();  // what is shown no longer is the plan of the file named
        showPlan();
    });
    for (QComboBox* box : {formBox_, encodingBox_})
        connect(box, &QComboBox::currentIndexChanged, this, &ImportWordsDialog::planFromFile);
    connect(replaceExisting_, &QRadioButton::toggled, this, &ImportWordsDialog::planFromFile);
    connect(importButton_, &QPushButton::clicked, this, &ImportWordsDialog::import);
    connect(saveBadLinesButton_, &QPushButton::clicked, this, &ImportWordsDialog::saveBadLines);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

store::ImportOptions ImportWordsDialog::options() const {
    store::ImportOptions options;
    if (const int form = formBox_->currentData().toInt(); form >= 0)
        options.form = store::PairForm(form);
    if (const int encoding = encodingBox_->currentData().toInt(); encoding >= 0)
        options.encoding = TextEncoding(encoding);
    options.duplicates = replaceExisting_->isChecked() ? store::DuplicatePolicy::Replace
                                                       : store::DuplicatePolicy::Skip;
    return options;
}

void ImportWordsDialog::planFromFile() {
    plan_.reset();
    const QString path = fileField_->text();
    if (path.isEmpty()) {
        showPlan();
        return;
    }
    try {
        ProgressShown progress(this, QStringLiteral("正在读取 %1…").arg(path));
        plan_ = store::planImportFile(library_, path, options(), progress.callback());
    } catch (const store::Cancelled&) {
    } catch (const NotTextError& e) {
        summary_->setText(QStringLiteral("这个文件无法导入：%1。").arg(e.reason()));
    } catch (const FileError& e) {
        summary_->setText(e.message());
    } catch (const store::StoreError& e) {
        summary_->setText(e.message());
    }
    showPlan();
}

void ImportWordsDialog::showPlan() {
    const bool planned = plan_.has_value();
    importButton_->setEnabled(planned &&
                              (!plan_->additions().empty() || !plan_->replacements().empty()));
    const bool bad = planned && !plan_->badLines().empty();
    badLines_->setVisible(bad);
    saveBadLinesButton_->setVisible(bad);
    if (!planned)
        return;
    QString summary = QStringLiteral("格式：%1；编码：%2。\n")
                          .arg(store::formLabel(plan_->form()), encodingName(plan_->encoding())) +
                      store::planSummary(*plan_);
    if (bad)
        summary += QStringLiteral("无法识别的行不会导入：");
    summary_->setText(summary);
    if (bad) {
        badLines_->setPlainText(store::badLinesReport(*plan_, kBadLinesShown));
    }
}

void ImportWordsDialog::import() {
    if (!plan_)
        return;
    store::Imported imported;
    try {
        ProgressShown progress(this, QStringLiteral("正在导入…"));
        imported = library_.importPairs(*plan_, progress.callback());
    } catch (const store::Cancelled&) {
        messages_.inform(kNoticeTitle, QStringLiteral("已取消，词库没有改变。"),
                         MessageIcon::Information);
        return;
    } catch (const store::StoreError& e) {
        messages_.inform(kNoticeTitle, QStringLiteral("导入失败，词库没有改变。\n\n") + e.message(),
                         MessageIcon::Critical);
        return;
    }
    messages_.inform(kNoticeTitle, store::importedSummary(imported), MessageIcon::Information);
    accept();
}

void ImportWordsDialog::saveBadLines() {
    const QString path = QFileDialog::getSaveFileName(
        this, QStringLiteral("保存问题行"), fileField_->text() + QStringLiteral(".问题行.txt"),
        QStringLiteral("文本文件 (*.txt)"));
    if (path.isEmpty() || !plan_)
        return;
    saveList(messages_, path, store::badLinesReport(*plan_));
}

}  // namespace zv::shell
