#pragma once

#include "service/LocalService.h"
#include "service/ServiceClient.h"
#include "store/Store.h"

#include <QDialog>
#include <future>
#include <memory>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTimer;

namespace zv::shell {

// 本地接口服务: the service of `zorvaneseo-cli serve`, run by the window for
// the programs of the user (collectors, scripts). It goes on serving while
// the dialog is closed, and ends with the window. Its address and port are
// kept in the library's preferences; its token, a secret, in a file of the
// user's that only the user may read (`tokenFile`), never in the library.
class ServiceDialog : public QDialog {
    Q_OBJECT

public:
    ServiceDialog(store::Store& store, QString programFolder, QWidget* parent = nullptr,
                  QString tokenFile = service::defaultTokenFile());
    ~ServiceDialog() override;

    // The test button's way to the service; by default a local HTTP request.
    void setAsker(service::ServiceAsker asker) { asker_ = std::move(asker); }
    bool serving() const { return service_ != nullptr; }

    void startOrStop();    // 启动 / 停止
    void generateToken();  // 生成
    void copyToken();      // 复制
    void testService();    // 测试

private:
    void start();
    void stop();
    void remember();
    void showState();
    void showTestReply();
    void refuse(const QString& message);

    store::Store& store_;
    QString programFolder_;
    QString tokenFile_;
    service::ServiceAsker asker_ = service::askService;
    std::unique_ptr<service::LocalService> service_;
    std::future<service::ServiceReply> test_;

    QLineEdit* address_;
    QSpinBox* port_;
    QLineEdit* token_;
    QPushButton* startButton_;
    QPushButton* testButton_;
    QLabel* status_;
    QLabel* requests_;
    QPlainTextEdit* testResult_;
    QTimer* refresh_;
};

}  // namespace zv::shell
