/*
 * Collects input files and folders in a list and keeps the output folder following
 * rewrite::suggestedOutputFolder until the user names one. It also shows on the progress bar how
 * many articles those inputs hold. start checks the inputs, asks makeJob_ for a job, lists the
 * targets and hands both to run, which starts one std::thread calling rewrite::runBatch with
 * cancel_ as its stop flag. The worker never touches widgets: progress, the report and a late
 * BatchError come back as queued calls to showProgress, finish and failBeforeStart on the dialog's
 * thread. running() is worker_ joinable and finished_ unset, and each of those calls joins the
 * worker first.
 */
#include "shell/BatchDialog.h"

#include "util/Files.h"
#include "util/Threads.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace zv::shell {

namespace {

// As many articles at once as the command line's --jobs allows.
constexpr int kMostJobs = 1024;

// Two choices in a row, the first checked.
std::pair<QRadioButton*, QRadioButton*> choice(QWidget* parent, const QString& first,
                                               const QString& second, QHBoxLayout*& row) {
    auto* a = new QRadioButton(first, parent);
    auto* b = new QRadioButton(second, parent);
    // A group of their own, apart from the dialog's other choices.
    auto* group = new QButtonGroup(parent);
    group->addButton(a);
    group->addButton(b);
    // Callers keep only the second button, so its isChecked being false stands for the first
    // choice.
    a->setChecked(true);
    row = new QHBoxLayout;
    row->addWidget(a);
    row->addWidget(b);
    row->addStretch();
    return {a, b};
}

FileTaskSetup batchSetup() {
    return {
        .objectName = "batchDialog",
        .windowTitle = QStringLiteral("批量伪原创"),
        .fileLabel = QStringLiteral("输出文件夹："),
        .question = {FileQuestion::Kind::Folder, QStringLiteral("输出到哪个文件夹"), {}, {}},
        .actionText = QStringLiteral("开始"),
        .actionName = "startButton",
        .closeText = QStringLiteral("关闭"),
        .listName = "failures",
        .saveListText = QStringLiteral("保存失败列表…"),
        .saveListName = "saveFailuresButton",
    };
}

// The articles at once remembered, or the processors the process may use.
int rememberedJobs(const Preferences& preferences) {
    // A missing read function, a missing preference, or a stored value that is not a whole number
    // in 1..kMostJobs (such as "0", "2000" or "abc") falls through to the processor count.
    if (preferences.read)
        if (const auto stored = preferences.read(kBatchJobsPreference)) {
            bool number = false;
            const int jobs = stored->toInt(&number);
            if (number && jobs >= 1 && jobs <= kMostJobs)
                return jobs;
        }
    return int(allowedProcessors());
}

}  // namespace

BatchDialog::BatchDialog(Messages& messages, FileChooser chooseFile, Preferences preferences,
                         JobMaker makeJob, QWidget* parent)
    : FileTaskDialog(batchSetup(), messages, std::move(chooseFile), parent),
      preferences_(std::move(preferences)),
      makeJob_(std::move(makeJob)) {
    // Closing this non-modal dialog never ends the application by itself.
    setAttribute(Qt::WA_QuitOnClose, false);
    addAboveForm(inputsBox());
    fileField()->setObjectName(QStringLiteral("outputFolder"));
    followInputs_ = new QCheckBox(QStringLiteral("随输入的文章自动填写"), this);
    followInputs_->setObjectName(QStringLiteral("followInputs"));
    followInputs_->setChecked(true);
    followInputs_->setToolTip(
        QStringLiteral("勾选时，输出文件夹在输入的文章旁边，"
                       "随添加或移除的文章改变；手动填写后不再改变"));
    fileRow()->addWidget(followInputs_);
    addChoiceRows();

    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("progress"));
    current_ = new QLabel(this);
    current_->setObjectName(QStringLiteral("current"));
    current_->setTextFormat(Qt::PlainText);
    addBelowForm(progress_);
    addBelowForm(current_);
    showArticleCount();
    stopButton_ = addButton(QStringLiteral("停止"), "stopButton");
    stopButton_->setEnabled(false);
    setMinimumWidth(680);

    // textEdited fires only for the user's typing, not for the setText in followInputs, so filling
    // in the suggestion never turns following off.
    connect(fileField(), &QLineEdit::textEdited, this,
            [this] { followInputs_->setChecked(false); });
    // A folder picked in the dialog stops the following only when it differs from the suggestion;
    // picking the suggested folder itself keeps it.
    connect(this, &FileTaskDialog::pathChosen, this, [this] {
        if (path() != rewrite::suggestedOutputFolder(inputPaths()))
            followInputs_->setChecked(false);
    });
    // Checking the box again refills the field from the current inputs at once.
    connect(followInputs_, &QCheckBox::toggled, this, &BatchDialog::followInputs);
    connect(actionButton(), &QPushButton::clicked, this, &BatchDialog::start);
    connect(stopButton_, &QPushButton::clicked, this, &BatchDialog::stop);
}

// Setting cancel_ before the join lets runBatch stop after the articles in hand instead of
// finishing the whole batch while the destructor waits; the join must finish before the members
// the worker uses are destroyed.
BatchDialog::~BatchDialog() {
    cancel_ = true;
    joinWorker();
}

QWidget* BatchDialog::inputsBox() {
    inputs_ = new QListWidget(this);
    inputs_->setObjectName(QStringLiteral("inputs"));
    inputs_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    auto* addFiles = new QPushButton(QStringLiteral("添加文件…"), this);
    auto* addFolder = new QPushButton(QStringLiteral("添加文件夹…"), this);
    auto* remove = new QPushButton(QStringLiteral("移除"), this);
    auto* inputButtons = new QVBoxLayout;
    for (QPushButton* b : {addFiles, addFolder, remove}) {
        b->setAutoDefault(false);
        inputButtons->addWidget(b);
    }
    inputButtons->addStretch();
    auto* inputRow = new QHBoxLayout;
    inputRow->addWidget(inputs_);
    inputRow->addLayout(inputButtons);
    subfolders_ = new QCheckBox(QStringLiteral("包括子文件夹"), this);
    subfolders_->setObjectName(QStringLiteral("subfolders"));
    subfolders_->setChecked(true);
    // batchInputs splits this text on semicolons into the name patterns for files found in
    // folders.
    nameFilter_ = new QLineEdit(QStringLiteral("*.txt;*.htm;*.html"), this);
    nameFilter_->setObjectName(QStringLiteral("nameFilter"));
    auto* filterRow = new QHBoxLayout;
    filterRow->addWidget(subfolders_);
    filterRow->addSpacing(16);
    filterRow->addWidget(new QLabel(QStringLiteral("文件夹中的文件名："), this));
    filterRow->addWidget(nameFilter_);
    auto* box = new QGroupBox(QStringLiteral("要改写的文章（文件或文件夹）"), this);
    auto* layout = new QVBoxLayout(box);
    layout->addLayout(inputRow);
    layout->addLayout(filterRow);

    connect(addFiles, &QPushButton::clicked, this, &BatchDialog::chooseFiles);
    connect(addFolder, &QPushButton::clicked, this, &BatchDialog::chooseFolder);
    connect(remove, &QPushButton::clicked, this, &BatchDialog::removeChosenInputs);
    connect(subfolders_, &QCheckBox::toggled, this, &BatchDialog::showArticleCount);
    connect(nameFilter_, &QLineEdit::editingFinished, this, &BatchDialog::showArticleCount);
    return box;
}

void BatchDialog::addChoiceRows() {
    QHBoxLayout* panelRow = nullptr;
    QHBoxLayout* viewRow = nullptr;
    storedPanel_ =
        choice(this, QStringLiteral("设置面板中现在的"), QStringLiteral("已保存的"), panelRow)
            .second;
    storedPanel_->setObjectName(QStringLiteral("storedPanel"));
    html_ = choice(this, QStringLiteral("文本"), QStringLiteral("HTML"), viewRow).second;
    html_->setObjectName(QStringLiteral("html"));
    jobs_ = new QSpinBox(this);
    jobs_->setObjectName(QStringLiteral("jobs"));
    // The same bounds rememberedJobs accepts, so a remembered value always fits the spin box.
    jobs_->setRange(1, kMostJobs);
    jobs_->setValue(rememberedJobs(preferences_));
    auto* jobsRow = new QHBoxLayout;
    jobsRow->addWidget(jobs_);
    jobsRow->addWidget(new QLabel(
        QStringLiteral("篇同时改写（本程序可用 %1 个处理器）").arg(allowedProcessors()), this));
    jobsRow->addStretch();
    overwrite_ = new QCheckBox(QStringLiteral("覆盖输出文件夹中已有的同名文件"), this);
    overwrite_->setObjectName(QStringLiteral("overwrite"));
    form()->addRow(QStringLiteral("选项和关键词："), panelRow);
    form()->addRow(QStringLiteral("输出格式："), viewRow);
    form()->addRow(QStringLiteral("并行篇数："), jobsRow);
    form()->addRow(QString(), overwrite_);
}

void BatchDialog::addInputs(const QStringList& paths) {
    // Empty paths, such as a cancelled folder choice, and exact duplicates of a listed path are
    // skipped; inputsChanged runs even when nothing was added.
    for (const QString& path : paths)
        if (!path.isEmpty() && inputs_->findItems(path, Qt::MatchExactly).isEmpty())
            inputs_->addItem(path);
    inputsChanged();
}

void BatchDialog::setOutputFolder(const QString& folder) {
    fileField()->setText(folder);
    followInputs_->setChecked(false);
}

void BatchDialog::setHtmlView(bool html) {
    html_->setChecked(html);
}

void BatchDialog::chooseFiles() {
    if (chooser())
        addInputs(chooser()({FileQuestion::Kind::OpenMany,
                             QStringLiteral("选择要改写的文章"),
                             kArticleFilter,
                             {}})
                      .split(u'\n', Qt::SkipEmptyParts));
}

void BatchDialog::chooseFolder() {
    if (chooser())
        addInputs({chooser()(
            {FileQuestion::Kind::Folder, QStringLiteral("选择文章所在的文件夹"), {}, {}})});
}

void BatchDialog::removeChosenInputs() {
    // Deleting a QListWidgetItem takes it out of its list, so this removes every selected row.
    qDeleteAll(inputs_->selectedItems());
    inputsChanged();
}

void BatchDialog::inputsChanged() {
    followInputs();
    showArticleCount();
}

void BatchDialog::followInputs() {
    if (followInputs_->isChecked())
        fileField()->setText(rewrite::suggestedOutputFolder(inputPaths()));
}

// The articles the inputs hold now, as "0 / 200 篇" on the progress bar
// before the batch; nothing before a choice.
void BatchDialog::showArticleCount() {
    // While a batch runs, the bar shows that batch's progress and is left alone.
    if (running())
        return;
    // Range 0..1 at value 0 with an empty format leaves a blank bar, which is what stays when the
    // list is empty.
    progress_->setRange(0, 1);
    progress_->setValue(0);
    progress_->setFormat(QString());
    if (inputs_->count() == 0)
        return;
    std::size_t articles = 0;
    try {
        // Only the size of the target list is used here; the output folder passed never reaches
        // the bar.
        articles = rewrite::batchTargets(batchInputs(), QStringLiteral("/")).size();
    } catch (const rewrite::BatchError&) {
        return;  // said when the batch starts
    }
    if (articles == 0) {
        progress_->setFormat(QStringLiteral("没有文件名符合的文章"));
        return;
    }
    // QProgressBar counts in int, so more than INT_MAX articles show as INT_MAX.
    progress_->setRange(0, int(std::min<std::size_t>(articles, INT_MAX)));
    // %v and %m are the bar's value and maximum, so 200 articles read "0 / 200 篇" until the batch
    // moves the value.
    progress_->setFormat(QStringLiteral("%v / %m 篇"));
}

QStringList BatchDialog::inputPaths() const {
    QStringList paths;
    for (int i = 0; i < inputs_->count(); ++i)
        paths << inputs_->item(i)->text();
    return paths;
}

rewrite::BatchInputs BatchDialog::batchInputs() const {
    // Empty parts are skipped, so "*.txt;;*.htm" gives two patterns.
    return {inputPaths(), subfolders_->isChecked(),
            nameFilter_->text().split(u';', Qt::SkipEmptyParts)};
}

// Says why a batch cannot start with the inputs and output folder as they
// are; false when it may.
bool BatchDialog::refusedBeforeStart() {
    if (inputs_->count() == 0) {
        messages().inform(kNoticeTitle, QStringLiteral("请先添加要改写的文章或文件夹。"),
                          MessageIcon::Information);
        return true;
    }
    // An empty output folder is filled with the suggestion first, and that suggestion then goes
    // through the same check.
    if (path().isEmpty())
        fileField()->setText(rewrite::suggestedOutputFolder(inputPaths()));
    if (rewrite::outputFolderAmongInputs(path(), inputPaths())) {
        messages().inform(
            kNoticeTitle,
            QStringLiteral("输出文件夹不能是要改写的文章所在的文件夹（或其中的文件夹），"
                           "否则原文会被覆盖。请选择另一个输出文件夹。"),
            MessageIcon::Warning);
        return true;
    }
    return false;
}

void BatchDialog::start() {
    // A click while a batch runs does nothing, and a refusal has already told the user why.
    if (running() || refusedBeforeStart())
        return;
    // The first radio button means the panel as it reads now, so currentPanel is true when
    // storedPanel_ is unchecked; an empty result ends the start without a message from here.
    std::optional<rewrite::BatchJob> job = makeJob_(!storedPanel_->isChecked(), html_->isChecked());
    if (!job)
        return;
    job->overwrite = overwrite_->isChecked();
    // The spin box never goes below 1, so threads is never 0.
    job->threads = unsigned(jobs_->value());
    // The count is remembered before the targets are listed, so it is kept even when that listing
    // fails.
    rememberJobs();
    // Taken here because run moves the job away.
    seed_ = job->seed;
    std::vector<rewrite::BatchTarget> targets;
    try {
        targets = rewrite::batchTargets(batchInputs(), path());
    } catch (const rewrite::BatchError& e) {
        failBeforeStart(e.message());
        return;
    }
    if (targets.empty()) {
        failBeforeStart(
            QStringLiteral("所选的文件夹中没有文件名符合“%1”的文章。").arg(nameFilter_->text()));
        return;
    }
    run(std::move(*job), std::move(targets));
}

// Kept only when changed: a write changes the library's state, and the
// library is compiled again for it.
void BatchDialog::rememberJobs() {
    const QString jobs = QString::number(jobs_->value());
    if (preferences_.write &&
        (!preferences_.read || preferences_.read(kBatchJobsPreference) != jobs))
        preferences_.write(kBatchJobsPreference, jobs);
}

void BatchDialog::run(rewrite::BatchJob job, std::vector<rewrite::BatchTarget> targets) {
    // Assigning to a std::thread that is still joinable calls std::terminate, so any earlier
    // worker is joined first; finish and failBeforeStart have normally joined it already.
    joinWorker();
    setBusy(true);  // the list of the last report's failures goes first
    // report_ is reset only after setBusy cleared the list, because the list's saver holds a
    // pointer into report_.
    report_.reset();
    // Both flags are reset before the thread starts, so running() is true at once and an earlier
    // 停止 does not end the new batch.
    cancel_ = false;
    finished_ = false;
    progress_->setRange(0, int(targets.size()));
    progress_->setValue(0);
    progress_->setFormat(QStringLiteral("%v / %m 篇"));
    // job and targets are moved into the thread, which owns them until runBatch returns.
    worker_ = std::thread([this, job = std::move(job), targets = std::move(targets)] {
        try {
            const rewrite::BatchReport report = rewrite::runBatch(
                job, targets,
                [this](std::size_t finished, std::size_t total, const QString& current) {
                    // This callback runs on the worker; [=] copies finished, total and current
                    // into the queued call, so nothing on the worker's stack is used after it
                    // moves on.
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
    // Only the flag is set; the worker ends on its own, and its queued finish resets the buttons.
    cancel_ = true;
    current_->setText(QStringLiteral("正在停止：手头的文章写完就停……"));
}

void BatchDialog::showProgress(std::size_t finished, std::size_t total, const QString& current) {
    progress_->setValue(int(finished));
    current_->setText(QStringLiteral("%1 / %2：%3").arg(finished).arg(total).arg(current));
}

void BatchDialog::finish(const rewrite::BatchReport& report) {
    // The worker posted this call as its last step, so the join returns quickly.
    joinWorker();
    // Set before setBusy runs, so running() already reads false.
    finished_ = true;
    report_ = report;
    setBusy(false);
    QString text =
        QStringLiteral("完成 %1 篇，失败 %2 篇").arg(report.done).arg(report.failures.size());
    if (report.kept > 0)
        text += QStringLiteral("，%1 篇的输出文件已经存在，没有覆盖").arg(report.kept);
    text += QStringLiteral("；用时 %1 秒。").arg(report.seconds, 0, 'f', 1);
    if (report.cancelled)
        text += QStringLiteral("已停止：其余 %1 篇没有改写。")
                    .arg(report.total - report.done - report.kept - report.failures.size());
    summary()->setText(text);
    // The saver keeps a pointer into report_, which stays valid because run clears this list
    // before resetting report_.
    const rewrite::BatchReport* kept = &*report_;
    showList(
        rewrite::failuresReport(report), [kept] { return rewrite::failuresReport(*kept); },
        QStringLiteral("批量伪原创失败列表.txt"));
    current_->clear();
    emit batchFinished();
}

void BatchDialog::failBeforeStart(const QString& message) {
    joinWorker();
    finished_ = true;
    setBusy(false);
    // finished_ being set makes running() false, so the bar goes back to the article count instead
    // of being left alone.
    showArticleCount();
    messages().inform(kNoticeTitle, message, MessageIcon::Warning);
}

void BatchDialog::setBusy(bool busy) {
    actionButton()->setEnabled(!busy);
    stopButton_->setEnabled(busy);
    // While busy only the start button and the parallel count are locked; the running batch
    // already holds its own job and targets.
    jobs_->setEnabled(!busy);
    if (busy) {
        summary()->clear();
        clearList();
    }
}

void BatchDialog::joinWorker() {
    if (worker_.joinable())
        worker_.join();
}

}  // namespace zv::shell
