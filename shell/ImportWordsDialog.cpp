/*
 * Builds the import dialog on top of the shared file-task dialog and keeps at most one plan, read
 * from the chosen file. Choosing a path, or changing the format, the encoding or the duplicate
 * choice, rereads the file through planFromFile, which drops the old plan first. Typing in the
 * file field only forgets the plan. showPlan enables 导入 only when the plan adds or replaces
 * something, and showBadLines fills the list from the same plan. import hands the plan to the
 * store and closes the dialog only when the store accepts it.
 */
#include "shell/ImportWordsDialog.h"

#include "shell/DialogParts.h"
#include "util/Files.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace zv::shell {

namespace {

// Bad lines shown in the dialog; all of them can be saved.
constexpr std::size_t kBadLinesShown = 200;

// The encodings offered in the encoding box, in this order.
const TextEncoding kEncodings[] = {TextEncoding::Utf8,    TextEncoding::Gbk,
                                   TextEncoding::Gb18030, TextEncoding::Big5,
                                   TextEncoding::Utf16Le, TextEncoding::Utf16Be};

const QString kIntro = QStringLiteral("请选择一个“原词→替换词”格式的文本文件。");

// The texts and object names the shared dialog builds its file row, action button and bad-line
// list from.
FileTaskSetup importSetup() {
    return {
        .objectName = "importWordsDialog",
        .windowTitle = QStringLiteral("导入词库"),
        .fileLabel = QStringLiteral("文件："),
        .question = {FileQuestion::Kind::Open,
                     QStringLiteral("选择词库文本文件"),
                     QStringLiteral("文本文件 (*.txt *.csv *.tsv);;所有文件 (*)"),
                     {}},
        .actionText = QStringLiteral("导入"),
        .actionName = "importButton",
        .listName = "badLines",
        .saveListText = QStringLiteral("保存问题行…"),
        .saveListName = "saveBadLinesButton",
    };
}

}  // namespace

// completeBaseName keeps everything before the last dot, so "D:/词库/a.b.txt" gives
// "D:/词库/a.b-问题行.txt".
QString badLinesFileFor(const QString& importFile) {
    const QFileInfo file(importFile);
    return file.dir().filePath(file.completeBaseName() + QStringLiteral("-问题行.txt"));
}

ImportWordsDialog::ImportWordsDialog(store::Store& store, Messages& messages,
                                     FileChooser chooseFile, QWidget* parent)
    : FileTaskDialog(importSetup(), messages, std::move(chooseFile), parent), store_(store) {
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
    form()->addRow(QStringLiteral("格式："), formBox_);
    form()->addRow(QStringLiteral("编码："), encodingBox_);
    form()->addRow(QStringLiteral("重复的原词："), duplicates);
    summary()->setText(kIntro);
    // The button stays off until showPlan finds a plan with something to write.
    actionButton()->setEnabled(false);

    // A chosen path, a new format, a new encoding or a new duplicate choice each reread the file,
    // because each can change the pairs and bad lines found.
    connect(this, &FileTaskDialog::pathChosen, this, &ImportWordsDialog::planFromFile);
    // What is shown no longer is the plan of the file named.
    connect(fileField(), &QLineEdit::textEdited, this, &ImportWordsDialog::forgetPlan);
    for (QComboBox* box : {formBox_, encodingBox_})
        connect(box, &QComboBox::currentIndexChanged, this, &ImportWordsDialog::planFromFile);
    // toggled fires on both checking and unchecking this button, so switching the radio pair
    // either way replans exactly once.
    connect(replaceExisting_, &QRadioButton::toggled, this, &ImportWordsDialog::planFromFile);
    connect(actionButton(), &QPushButton::clicked, this, &ImportWordsDialog::import);
}

// A box item whose data is negative leaves that option at the ImportOptions default. Any other
// value is cast to the store's enum.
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

// With plan_ empty, showPlan turns the button off and clears the bad-line list.
void ImportWordsDialog::forgetPlan() {
    plan_.reset();
    summary()->setText(kIntro);
    showPlan();
}

void ImportWordsDialog::planFromFile() {
    // The plan is dropped before the read, so a failed or cancelled read leaves no earlier plan
    // behind. Each catch only sets the summary text.
    plan_.reset();
    clearList();  // its lines belong to the plan just dropped
    const QString file = path();
    if (file.isEmpty()) {
        forgetPlan();
        return;
    }
    try {
        ProgressShown progress(this, QStringLiteral("正在读取词库文件"),
                               QStringLiteral("正在读取 %1…").arg(file));
        plan_ = store::planImportFile(store_, file, options(), progress.callback());
        // Set only on success; showBadLines names the bad-line file after it.
        plannedPath_ = file;
    } catch (const store::Cancelled&) {
        summary()->setText(QStringLiteral("已取消读取。") + kIntro);
    } catch (const NotTextError& e) {
        summary()->setText(QStringLiteral("这个文件无法导入：%1。").arg(e.reason()));
    } catch (const FileError& e) {
        summary()->setText(e.message());
    } catch (const store::StoreError& e) {
        summary()->setText(e.message());
    }
    // Runs on success and failure alike, so the button and the list always follow plan_.
    showPlan();
}

void ImportWordsDialog::showPlan() {
    const bool planned = plan_.has_value();
    // The && keeps plan_ from being read when there is none. A plan of only skipped duplicates and
    // bad lines leaves the button off.
    actionButton()->setEnabled(planned &&
                               (!plan_->additions().empty() || !plan_->replacements().empty()));
    // Called before the early return, so the list is also cleared when there is no plan.
    showBadLines();
    if (!planned)
        return;
    QString text = QStringLiteral("格式：%1；编码：%2。\n")
                       .arg(store::formLabel(plan_->form()), encodingName(plan_->encoding())) +
                   store::planSummary(*plan_);
    if (!plan_->badLines().empty())
        text += QStringLiteral("无法识别的行不会导入：");
    summary()->setText(text);
}

void ImportWordsDialog::showBadLines() {
    if (!plan_ || plan_->badLines().empty()) {
        clearList();
        return;
    }
    // The dialog shows the first 200 bad lines. The lambda builds the full report only when the
    // user saves. It holds a pointer into plan_, which refers to this plan only until plan_ is
    // next reset.
    const store::ImportPlan* plan = &*plan_;
    showList(
        store::badLinesReport(*plan, kBadLinesShown),
        [plan] { return store::badLinesReport(*plan); }, badLinesFileFor(plannedPath_));
}

// On cancel or a store error the user is told that the library did not change. The dialog then
// stays open with its plan, so 导入 can be pressed again. Only success shows the counts and accepts.
void ImportWordsDialog::import() {
    if (!plan_)
        return;
    store::Imported imported;
    try {
        ProgressShown progress(this, QStringLiteral("正在导入词库"), QStringLiteral("正在导入…"));
        imported = store_.importPairs(*plan_, progress.callback());
    } catch (const store::Cancelled&) {
        messages().inform(kNoticeTitle, QStringLiteral("已取消，词库没有改变。"),
                          MessageIcon::Information);
        return;
    } catch (const store::StoreError& e) {
        messages().inform(kNoticeTitle,
                          QStringLiteral("导入失败，词库没有改变。\n\n") + e.message(),
                          MessageIcon::Critical);
        return;
    }
    messages().inform(kNoticeTitle, store::importedSummary(imported), MessageIcon::Information);
    accept();
}

}  // namespace zv::shell
