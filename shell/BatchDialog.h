#pragma once

#include "rewrite/Batch.h"
#include "shell/DialogParts.h"
#include "shell/FileTaskDialog.h"

#include <atomic>
#include <functional>
#include <optional>
#include <thread>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace zv::shell {

// The preference that keeps the batch's 并行篇数.
inline const QString kBatchJobsPreference = QStringLiteral("batchJobs");

// 批量伪原创: many articles, chosen as files or folders, rewritten into an
// output folder by the same batch as `zorvaneseo-cli rewrite --output-dir`.
// The batch runs off the window's thread, as many articles at once as the
// user chose (remembered; at first the processors the process may use); the
// dialog shows how many articles the choice holds, then files done of total
// and the current file, stops cleanly on 停止 (finished files stay, no half
// file is left), and ends with a summary whose failures can be saved. The
// output folder follows the inputs until the user names one. It is not
// modal: the window goes on working meanwhile.
class BatchDialog : public FileTaskDialog {
    Q_OBJECT

public:
    // Makes the job of a batch when it starts: the panel as it reads now (or
    // as stored) and the output view; nothing when it cannot start.
    using JobMaker =
        std::function<std::optional<rewrite::BatchJob>(bool currentPanel, bool htmlView)>;

    BatchDialog(Messages& messages, FileChooser chooseFile, Preferences preferences,
                JobMaker makeJob, QWidget* parent = nullptr);
    ~BatchDialog() override;

    void addInputs(const QStringList& paths);
    // Names the output folder: it no longer follows the inputs.
    void setOutputFolder(const QString& folder);
    void setHtmlView(bool html);
    // 开始: the batch starts, unless something stops it first.
    void start();
    // 停止: the batch ends after the articles in hand.
    void stop();
    bool running() const { return worker_.joinable() && !finished_; }
    const std::optional<rewrite::BatchReport>& report() const { return report_; }
    std::uint64_t seed() const { return seed_; }

signals:
    void batchFinished();

private:
    QWidget* inputsBox();
    void addChoiceRows();
    void chooseFiles();
    void chooseFolder();
    void removeChosenInputs();
    void inputsChanged();
    void followInputs();
    void showArticleCount();
    QStringList inputPaths() const;
    rewrite::BatchInputs batchInputs() const;
    bool refusedBeforeStart();
    void rememberJobs();
    void run(rewrite::BatchJob job, std::vector<rewrite::BatchTarget> targets);
    void showProgress(std::size_t finished, std::size_t total, const QString& current);
    void finish(const rewrite::BatchReport& report);
    void failBeforeStart(const QString& message);
    void setBusy(bool busy);
    void joinWorker();

    Preferences preferences_;
    JobMaker makeJob_;
    QListWidget* inputs_;
    QCheckBox* subfolders_;
    QLineEdit* nameFilter_;
    QCheckBox* followInputs_;
    QRadioButton* storedPanel_;
    QRadioButton* html_;
    QSpinBox* jobs_;
    QCheckBox* overwrite_;
    QProgressBar* progress_;
    QLabel* current_;
    QPushButton* stopButton_;
    std::thread worker_;
    std::atomic<bool> cancel_{false};
    bool finished_ = false;
    std::uint64_t seed_ = 0;
    std::optional<rewrite::BatchReport> report_;
};

}  // namespace zv::shell
