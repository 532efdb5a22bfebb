#include "shell/BatchDialog.h"

#include "shell/DialogParts.h"
#include "util/Files.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace zv::shell {

namespace {

// Two choices in a row, the first checked.
std::pair<QRadioButton*, QRadioButton*> choice(QWidget* parent, const QString& first,
                                               const QString& second, QHBoxLayout*& row) {
    auto* a = new QRadioButton(first, parent);
    auto* b = new QRadioButton(second, parent);
    // A group of their own, apart from the dialog's other choices.
    auto* group = new QButtonGroup(parent);
    group->addButton(a);
    group->addButton(b);
    a->setChecked(true);
    row = new QHBoxLayout;
    row->addWidget(a);
    row->addWidget(b);
    row->addStretch();
    return {a, b};
}

}  // namespace

BatchDialog::BatchDialog(Messages& messages, std::function<QString(const FileQuestion&)> chooseFile,
                         JobMaker makeJob, QWidget* parent)
    : QDialog(parent),
      messages_(messages),
      chooseFile_(std::move(chooseFile)),
      makeJob_(std::move(makeJob)) {
    setObjectName(QStringLiteral("batchDialog"));
    setWindowTitle(QStringLiteral("批量伪原创"));
    setAttribute(Qt::WA_QuitOnClose, false);

    inputs_ = new QListWidget(this);
    inputs_->setObjectName(QStringLiteral("inputs"));
    inputs_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    auto* addFiles = new QPushButton(QStringLiteral("添加文件…"), this);
    auto* addFolder = new QPushButton(QStringLiteral("添加文件夹…"), this);
    auto* remove = new QPushButton(QStringLiteral("移除"), this);
    auto* inputButtons = new QVBoxLayout;
    for (QPushButton* b : {addFiles, addFolder, remove})
        inputButtons->addWidget(b);
    inputButtons->addStretch();
    auto* inputRow = new QHBoxLayout;
    inputRow->addWidget(inputs_);
    inputRow->addLayout(inputButtons);
    subfolders_ = new QCheckBox(QStringLiteral("包括子文件夹"), this);
    subfolders_->setObjectName(QStringLiteral("subfolders"));
    subfolders_->setChecked(true);
    nameFilter_ = new QLineEdit(QStringLiteral("*.txt;*.htm;*.html"), this);
    nameFilter_->setObjectName(QStringLiteral("nameFilter"));
    auto* filterRow = new QHBoxLayout;
    filterRow->addWidget(subfolders_);
    filterRow->addSpacing(16);
    filterRow->addWidget(new QLabel(QStringLiteral("文件夹中的文件名："), this));
    filterRow->addWidget(nameFilter_);
    auto* inputBox = new QGroupBox(QStringLiteral("要改写的文章（文件或文件夹）"), this);
    auto* inputLayout = new QVBoxLayout(inputBox);
    inputLayout->addLayout(inputRow);
    inputLayout->addLayout(filterRow);

    outputField_ = new QLineEdit(this);
    outputField_->setObjectName(QStringLiteral("outputFolder"));
    auto* browse = new QPushButton(QStringLiteral("浏览…"), this);
    auto* outputRow = new QHBoxLayout;
    outputRow->addWidget(outputField_);
    outputRow->addWidget(browse);
    QHBoxLayout* panelRow = nullptr;
    QHBoxLayout* viewRow = nullptr;
    storedPanel_ =
        choice(this, QStringLiteral("设置面板中现在的"), QStringLiteral("已保存的"), panelRow)
            .second;
    storedPanel_->setObjectName(QStringLiteral("storedPanel"));
    html_ = choice(this, QStringLiteral("文本"), QStringLiteral("HTML"), viewRow).second;
    html_->setObjectName(QStringLiteral("html"));
    overwrite_ = new QCheckBox(QStringLiteral("覆盖输出文件夹中已有的同名文件"), this);
    overwrite_->setObjectName(QStringLiteral("overwrite"));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("输出文件夹："), outputRow);
    form->addRow(QStringLiteral("选项和关键词："), panelRow);
    form->addRow(QStringLiteral("输出格式："), viewRow);
    form->addRow(QString(), overwrite_);

    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("progress"));
    progress_->setFormat(QStringLiteral("%v / %m 篇"));
    progress_->setValue(0);
    current_ = new QLabel(this);
    current_->setObjectName(QStringLiteral("current"));
    current_->setTextFormat(Qt::PlainText);
    summary_ = new QLabel(this);
    summary_->setObjectName(QStringLiteral("summary"));
    summary_->setTextFormat(Qt::PlainText);
    summary_->setWordWrap(true);
    failures_ = hiddenListBox(this, "failures");

    auto* buttons = new QDialogButtonBox(this);
    startButton_ = buttons->addButton(QStringLiteral("开始"), QDialogButtonBox::ActionRole);
    startButton_->setObjectName(QStringLiteral("startButton"));
    stopButton_ = buttons->addButton(QStringLiteral("停止"), QDialogButtonBox::ActionRole);
    stopButton_->setObjectName(QStringLiteral("stopButton"));
    stopButton_->setEnabled(false);
    saveFailuresButton_ =
        buttons->addButton(QStringLiteral("保存失败列表…"), QDialogButtonBox::ActionRole);
    saveFailuresButton_->setObjectName(QStringLiteral("saveFailuresButton"));
    saveFailuresButton_->setEnabled(false);
    buttons->addButton(QStringLiteral("关闭"), QDialogButtonBox::RejectRole);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(inputBox);
    layout->addLayout(form);
    layout->addWidget(progress_);
    layout->addWidget(current_);
    layout->addWidget(summary_);
    layout->addWidget(failures_);
    layout->addWidget(buttons);
    setMinimumWidth(680);

    connect(addFiles, &QPushButton::clicked, this, &BatchDialog::chooseFiles);
    connect(addFolder, &QPushButton::clicked, this, &BatchDialog::chooseFolder);
    connect(remove, &QPushButton::clicked, this, &BatchDialog::removeChosenInputs);
    connect(browse, &QPushButton::clicked, this, [this] {
        if (!chooseFile_)
            return;
        const QString folder = chooseFile_({FileQuestion::Kind::Folder,
                                            QStringLiteral("输出到哪个文件夹"),
                                            {},
                                            outputField_->text()});
        if (!folder.isEmpty())
            outputField_->setText(folder);
    });
    connect(startButton_, &QPushButton::clicked, this, &BatchDialog::start);
    connect(stopButton_, &QPushButton::clicked, this, &BatchDialog::stop);
    connect(saveFailuresButton_, &QPushButton::clicked, this, &BatchDialog::saveFailures);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
}

BatchDialog::~BatchDialog() {
    cancel_ = true;
    joinWorker();
}

void BatchDialog::addInputs(const QStringList& paths) {
    for (const QString& path : paths)
        if (!path.isEmpty() && inputs_->findItems(path, Qt::MatchExactly).isEmpty())
            inputs_->addItem(path);
    if (outputField_->text().isEmpty())
        outputField_->setText(rewrite::suggestedOutputFolder(inputPaths()));
}

void BatchDialog::setOutputFolder(const QString& folder) {
    outputField_->setText(folder);
}

void BatchDialog::setHtmlView(bool html) {
    html_->setChecked(html);
}

void BatchDialog::chooseFiles() {
    if (chooseFile_)
        addInputs(chooseFile_({FileQuestion::Kind::OpenMany,
                               QStringLiteral("选择要改写的文章"),
                               kArticleFilter,
                               {}})
                      .split(u'\n', Qt::SkipEmptyParts));
}

void BatchDialog::chooseFolder() {
    if (chooseFile_)
        addInputs({chooseFile_(
            {FileQuestion::Kind::Folder, QStringLiteral("选择文章所在的文件夹"), {}, {}})});
}

void BatchDialog::removeChosenInputs() {
    qDeleteAll(inputs_->selectedItems());
}

QStringList BatchDialog::inputPaths() const {
    QStringList paths;
    for (int i = 0; i < inputs_->count(); ++i)
        paths << inputs_->item(i)->text();
    return paths;
}

void BatchDialog::start() {
    if (running())
        return;
    if (inputs_->count() == 0) {
        messages_.inform(kNoticeTitle, QStringLiteral("请先添加要改写的文章或文件夹。"),
                         MessageIcon::Information);
        return;
    }
    if (outputField_->text().isEmpty())
        outputField_->setText(rewrite::suggestedOutputFolder(inputPaths()));
    if (rewrite::outputFolderAmongInputs(outputField_->text(), inputPaths())) {
        messages_.inform(
            kNoticeTitle,
            QStringLiteral("输出文件夹不能是要改写的文章所在的文件夹（或其中的文件夹），"
                           "否则原文会被覆盖。请选择另一个输出文件夹。"),
            MessageIcon::Warning);
        return;
    }
    std::optional<rewrite::BatchJob> job = makeJob_(!storedPanel_->isChecked(), html_->isChecked());
    if (!job)
        return;
    job->overwrite = overwrite_->isChecked();
    seed_ = job->seed;
    std::vector<rewrite::BatchTarget> targets;
    try {
        targets = rewrite::batchTargets({inputPaths(), subfolders_->isChecked(),
                                         nameFilter_->text().split(u';', Qt::SkipEmptyParts)},
                                        outputField_->text());
    } catch (const rewrite::BatchError& e) {
        failBeforeStart(e.message());
        return;
    }
    if (targets.empty()) {
        failBeforeStart(
            QStringLiteral("所选的文件夹中没有文件名符合“%1”的文章。").arg(nameFilter_->text()));
        return;
    }
    joinWorker();
    report_.reset();
    cancel_ = false;
    finished_ = false;
    progress_->setRange(0, int(targets.size()));
    progress_->setValue(0);
    setBusy(true);
    worker_ = std::thread([this, job = std::move(*job), targets = std::move(targets)] {
        try {
            const rewrite::BatchReport report = rewrite::runBatch(
                job, targets,
                [this](std::size_t finished, std::size_t total, const QString& current) {
                    QMetaObject::invokeMethod(
                        this, [=, this] { showProgress(finished, total, current); },
                        Qt::QueuedConnection);
                },
                &cancel_);
            QMetaObject::invokeMethod(
                this, [=, this] { finish(report); }, Qt::QueuedConnection);
        } catch (const rewrite::BatchError& e) {
            const QString message = e.message();
            QMetaObject::invokeMethod(
                this, [=, this] { failBeforeStart(message); }, Qt::QueuedConnection);
        }
    });
}

void BatchDialog::stop() {
    cancel_ = true;
    current_->setText(QStringLiteral("正在停止：手头的文章写完就停……"));
}

void BatchDialog::showProgress(std::size_t finished, std::size_t total, const QString& current) {
    progress_->setValue(int(finished));
    current_->setText(QStringLiteral("%1 / %2：%3").arg(finished).arg(total).arg(current));
}

void BatchDialog::finish(const rewrite::BatchReport& report) {
    joinWorker();
    finished_ = true;
    report_ = report;
    setBusy(false);
    QString summary =
        QStringLiteral("完成 %1 篇，失败 %2 篇").arg(report.done).arg(report.failures.size());
    if (report.kept > 0)
        summary += QStringLiteral("，%1 篇的输出文件已经存在，没有覆盖").arg(report.kept);
    summary += QStringLiteral("；用时 %1 秒。").arg(report.seconds, 0, 'f', 1);
    if (report.cancelled)
        summary += QStringLiteral("已停止：其余 %1 篇没有改写。")
                       .arg(report.total - report.done - report.kept - report.failures.size());
    summary_->setText(summary);
    const bool failed = !report.failures.empty();
    failures_->setVisible(failed);
    saveFailuresButton_->setEnabled(failed);
    failures_->setPlainText(rewrite::failuresReport(report));
    current_->clear();
    emit batchFinished();
}

void BatchDialog::failBeforeStart(const QString& message) {
    joinWorker();
    finished_ = true;
    setBusy(false);
    messages_.inform(kNoticeTitle, message, MessageIcon::Warning);
}

void BatchDialog::saveFailures() {
    if (!report_)
        return;
    const QString path = chooseFileToSave(
        chooseFile_, messages_,
        {FileQuestion::Kind::Save, QStringLiteral("保存失败列表"),
         QStringLiteral("文本文件 (*.txt)"), QStringLiteral("批量伪原创失败列表.txt")});
    if (path.isEmpty())
        return;
    saveList(messages_, path, rewrite::failuresReport(*report_));
}

void BatchDialog::setBusy(bool busy) {
    startButton_->setEnabled(!busy);
    stopButton_->setEnabled(busy);
    if (busy) {
        summary_->clear();
        failures_->hide();
        saveFailuresButton_->setEnabled(false);
    }
}

void BatchDialog::joinWorker() {
    if (worker_.joinable())
        worker_.join();
}

}  // namespace zv::shell
