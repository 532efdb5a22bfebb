/*
 * Starts, stops and tests a local HTTP rewrite service built on the store's file and the program
 * folder. The address and port come from the store's preferences, with fallbacks. The token comes
 * from a token file. The dialog owns the running service and stops it when the dialog is
 * destroyed. A 250 ms timer repaints the running state and the request count, and collects the
 * reply of a test run on another thread through a std::future.
 */
#include "shell/ServiceDialog.h"

#include "shell/DemoTexts.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

namespace zv::shell {

namespace {

const QString kAddressPreference = QStringLiteral("serviceAddress");
const QString kPortPreference = QStringLiteral("servicePort");

// A preference that cannot be read is treated as absent, so the dialog still opens with the
// fallback.
QString preferenceOr(const store::Store& store, const QString& name, const QString& fallback) {
    try {
        return store.preference(name).value_or(fallback);
    } catch (const store::StoreError&) {
        return fallback;
    }
}

// Auto-default is off, so Enter in a field does not press one of these buttons.
QPushButton* button(QWidget* parent, const QString& text, const char* name) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1StringView(name));
    b->setAutoDefault(false);
    return b;
}

// The token kept before, or none when there is none or it cannot be read.
QString keptToken(const QString& tokenFile) {
    try {
        // A missing file gives an empty token without reading. A read error also gives an empty
        // token.
        return QFileInfo::exists(tokenFile) ? service::readTokenFile(tokenFile) : QString();
    } catch (const service::ServiceStartError&) {
        return {};
    }
}

}  // namespace

ServiceDialog::ServiceDialog(store::Store& store, QString programFolder, QWidget* parent,
                             QString tokenFile)
    : QDialog(parent),
      store_(store),
      programFolder_(std::move(programFolder)),
      tokenFile_(std::move(tokenFile)) {
    setObjectName(QStringLiteral("serviceDialog"));
    setWindowTitle(QStringLiteral("本地接口服务"));
    auto* intro = new QLabel(
        QStringLiteral(
            "让采集器、脚本等程序通过 HTTP 请求用本机的词库改写文章："
            "POST /rewrite，JSON 或表单（字段 text 或 content）。关闭本窗口后服务继续运行，"
            "退出程序时停止。"),
        this);
    intro->setWordWrap(true);
    address_ =
        new QLineEdit(preferenceOr(store_, kAddressPreference, QStringLiteral("127.0.0.1")), this);
    address_->setObjectName(QStringLiteral("serviceAddress"));
    port_ = new QSpinBox(this);
    port_->setObjectName(QStringLiteral("servicePort"));
    port_->setRange(0, 65535);
    // Zero shows as this text. The service then picks a port, and showState() shows the real one
    // from service_->port().
    port_->setSpecialValueText(QStringLiteral("任意空闲端口"));
    // A stored port that is not a number reads as 0 through toInt(). For example, "abc" becomes 0,
    // the any-free-port value.
    port_->setValue(
        preferenceOr(store_, kPortPreference, QString::number(service::kDefaultPort)).toInt());
    token_ = new QLineEdit(keptToken(tokenFile_), this);
    token_->setObjectName(QStringLiteral("serviceToken"));
    token_->setPlaceholderText(QStringLiteral("只在 127.0.0.1 上监听时可以不用令牌"));
    auto* generate = button(this, QStringLiteral("生成"), "generateTokenButton");
    auto* copy = button(this, QStringLiteral("复制"), "copyTokenButton");
    startButton_ = button(this, QStringLiteral("启动"), "startStopButton");
    testButton_ = button(this, QStringLiteral("测试"), "testButton");
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("serviceStatus"));
    status_->setWordWrap(true);
    status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    requests_ = new QLabel(this);
    requests_->setObjectName(QStringLiteral("requestCount"));
    testResult_ = new QPlainTextEdit(this);
    testResult_->setObjectName(QStringLiteral("testResult"));
    testResult_->setReadOnly(true);
    testResult_->setPlaceholderText(
        QStringLiteral("“测试”用示例文章请求一次服务，结果显示在这里。"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("关闭"));
    refresh_ = new QTimer(this);
    // Polling interval for showState() and showTestReply().
    refresh_->setInterval(250);
    refresh_->start();

    auto* tokenRow = new QHBoxLayout;
    tokenRow->addWidget(token_, 1);
    tokenRow->addWidget(generate);
    tokenRow->addWidget(copy);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("地址："), address_);
    form->addRow(QStringLiteral("端口："), port_);
    form->addRow(QStringLiteral("令牌："), tokenRow);
    auto* actions = new QHBoxLayout;
    actions->addWidget(startButton_);
    actions->addWidget(testButton_);
    actions->addStretch();
    actions->addWidget(requests_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addLayout(form);
    layout->addLayout(actions);
    layout->addWidget(status_);
    layout->addWidget(testResult_, 1);
    layout->addWidget(buttons);
    resize(480, 400);

    connect(generate, &QPushButton::clicked, this, &ServiceDialog::generateToken);
    connect(copy, &QPushButton::clicked, this, &ServiceDialog::copyToken);
    connect(startButton_, &QPushButton::clicked, this, &ServiceDialog::startOrStop);
    connect(testButton_, &QPushButton::clicked, this, &ServiceDialog::testService);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(refresh_, &QTimer::timeout, this, [this] {
        showState();
        showTestReply();
    });
    showState();
}

// A test in flight is waited for (its client gives up within seconds), and
// the service ends with the window.
ServiceDialog::~ServiceDialog() {
    // Waits for the test before stopping, because the test thread is still sending its request to
    // the service.
    if (test_.valid())
        test_.wait();
    stop();
}

void ServiceDialog::startOrStop() {
    service_ ? stop() : start();
    showState();
}

// The service is kept only after start() succeeds. On failure the unstarted object is dropped and
// the reason goes to the status label.
void ServiceDialog::start() {
    service::ServiceSettings settings;
    settings.host = address_->text().trimmed();
    settings.port = port_->value();
    settings.token = token_->text().trimmed();
    auto rewriter = std::make_shared<service::RewriteService>(store_.path(), programFolder_,
                                                              service::RewriteDefaults{});
    auto running = std::make_unique<service::LocalService>(rewriter, settings);
    try {
        running->start();
    } catch (const service::ServiceStartError& e) {
        refuse(e.message());
        return;
    }
    service_ = std::move(running);
    // Settings are saved only for a service that actually started.
    remember();
}

void ServiceDialog::stop() {
    // Does nothing when no service runs, so the destructor can always call it.
    if (!service_)
        return;
    service_->stop();
    service_.reset();
}

// What the service was started with, for the next time.
void ServiceDialog::remember() {
    // The preferences and the token file are written separately. A failure in one is added to the
    // status text and does not stop the other.
    try {
        store_.setPreference(kAddressPreference, address_->text().trimmed());
        store_.setPreference(kPortPreference, QString::number(port_->value()));
    } catch (const store::StoreError& e) {
        status_->setText(status_->text() + QStringLiteral("\n设置没有保存：") + e.message());
    }
    try {
        service::writeTokenFile(tokenFile_, token_->text().trimmed());
    } catch (const service::ServiceStartError& e) {
        status_->setText(status_->text() + u'\n' + e.message());
    }
}

void ServiceDialog::showState() {
    for (QWidget* w : std::initializer_list<QWidget*>{address_, port_, token_})
        w->setEnabled(!service_);
    startButton_->setText(service_ ? QStringLiteral("停止") : QStringLiteral("启动"));
    // Test stays off while a test is in flight; test_ becomes invalid again once showTestReply()
    // calls get().
    testButton_->setEnabled(service_ && !test_.valid());
    if (!service_) {
        // Keeps a "无法启动：" message from refuse() so the timer's repaint does not hide a failed
        // start.
        if (!status_->text().startsWith(QStringLiteral("无法")))
            status_->setText(QStringLiteral("服务未运行。"));
        requests_->clear();
        return;
    }
    const auto& s = service_->settings();
    // An address with a colon is taken as IPv6 and bracketed for the URL, e.g. "::1" becomes
    // "[::1]".
    const QString host = s.host.contains(u':') ? u'[' + s.host + u']' : s.host;
    status_->setText(QStringLiteral("服务运行中：http://%1:%2/rewrite%3")
                         .arg(host)
                         .arg(service_->port())
                         .arg(s.token.isEmpty()
                                  ? QString()
                                  : QStringLiteral("（请求须带 Authorization: Bearer 令牌）")));
    requests_->setText(QStringLiteral("已处理请求：%1").arg(service_->requestsServed()));
}

void ServiceDialog::refuse(const QString& message) {
    status_->setText(QStringLiteral("无法启动：") + message);
}

void ServiceDialog::generateToken() {
    token_->setText(service::newToken());
}

void ServiceDialog::copyToken() {
    QApplication::clipboard()->setText(token_->text().trimmed());
}

// Off the window's thread: the dialog shows the reply when it comes.
void ServiceDialog::testService() {
    // Only one test runs at a time, and only against a running service.
    if (!service_ || test_.valid())
        return;
    const auto& s = service_->settings();
    // The lambda captures copies of the asker and the settings, so the thread reads no dialog
    // members.
    test_ = std::async(std::launch::async,
                       [asker = asker_, host = s.host, port = service_->port(), token = s.token] {
                           return asker(host, port, token, demoArticle());
                       });
    testResult_->setPlainText(QStringLiteral("正在请求……"));
    testButton_->setEnabled(false);
}

void ServiceDialog::showTestReply() {
    // A zero-length wait polls the future without blocking the window's thread.
    if (!test_.valid() || test_.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        return;
    const service::ServiceReply reply = test_.get();
    // Only status 200 counts as success; any other status shows the reply's failure text.
    testResult_->setPlainText(reply.status == 200
                                  ? QStringLiteral("测试成功，示例文章改写为：\n") + reply.text
                                  : QStringLiteral("测试失败：") + reply.failure);
    showState();
}

}  // namespace zv::shell
