#pragma once

#include "rewrite/Batch.h"
#include "shell/AppContext.h"
#include "util/Messages.h"

#include <QDialog>
#include <atomic>
#include <functional>
#include <optional>
#include <thread>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace zv::shell {

// 批量伪原创: many articles, chosen as files or folders, rewritten into an
// output folder by the same batch as `zorvaneseo-cli rewrite --output-dir`.
// The batch runs off the window's thread on all cores; the dialog shows files
// done of total and the current file, stops cleanly on 停止 (finished files
// stay, no half file is left), and ends with a summary whose failures can be
// saved. It is not modal: the window goes on working meanwhile.
class BatchDialog : public QDialog {
    Q_OBJECT

public:
    // Makes the job of a batch when it starts: the panel as it reads now (or
    // as stored) and the output view; nothing when it cannot start.
    using JobMaker =
        std::function<std::optional<rewrite::BatchJob>(bool currentPanel, bool htmlView)>;

    BatchDialog(Messages& messages, std::function<QString(const FileQuestion&)> chooseFile,
                JobMaker makeJob, QWidget* parent = nullptr);
    ~BatchDialog() override;

    void addInputs(const QStringList& paths);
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
    void chooseFiles();
    void chooseFolder();
    void removeChosenInputs();
    QStringList inputPaths() const;
    void showProgress(std::size_t finished, std::size_t total, const QString& current);
    void finish(const rewrite::BatchReport& report);
    void failBeforeStart(const QString& message);
    void saveFailures();
    void setBusy(bool busy);
    void joinWorker();

    Messages& messages_;
    std::function<QString(const FileQuestion&)> chooseFile_;
    JobMaker makeJob_;
    QListWidget* inputs_;
    QCheckBox* subfolders_;
    QLineEdit* nameFilter_;
    QLineEdit* outputField_;
    QRadioButton* storedPanel_;
    QRadioButton* html_;
    QCheckBox* overwrite_;
    QProgressBar* progress_;
    QLabel* current_;
    QLabel* summary_;
    QPlainTextEdit* failures_;
    QPushButton* startButton_;
    QPushButton* stopButton_;
    QPushButton* saveFailuresButton_;
    std::thread worker_;
    std::atomic<bool> cancel_{false};
    bool finished_ = false;
    std::uint64_t seed_ = 0;
    std::optional<rewrite::BatchReport> report_;
};

}  // namespace zv::shell
