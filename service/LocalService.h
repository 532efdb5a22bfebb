#pragma once

#include "service/RewriteService.h"

#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>

namespace zv::service {

inline constexpr int kDefaultPort = 8765;

// Where and how the service listens.
struct ServiceSettings {
    QString host = QStringLiteral("127.0.0.1");
    int port = kDefaultPort;  // 0: any free port, told by LocalService::port()
    QString token;            // empty: none asked for (loopback only)
    qint64 maxBodyBytes = qint64(16) * 1024 * 1024;
    unsigned cores = 0;  // rewrites at once; 0: the processors the process may run on
};

// The service could not start; the message says why and what to do.
class ServiceStartError : public std::runtime_error {
public:
    explicit ServiceStartError(QString message)
        : std::runtime_error("service not started"), message_(std::move(message)) {}
    const QString& message() const { return message_; }

private:
    QString message_;
};

// Whether an address reaches this machine only: 127.0.0.0/8, ::1, localhost.
bool isLoopback(const QString& host);
// Why the service may not listen so, or an empty text when it may: any
// address but the loopback one needs a token, and a token must be long
// enough not to be guessed.
QString settingsProblem(const ServiceSettings& settings);
// The token kept in a file, trimmed. Throws ServiceStartError.
QString readTokenFile(const QString& path);
// Where the window keeps its token, for `serve --token-file` too:
// $XDG_CONFIG_HOME/zorvaneseo/service-token.
QString defaultTokenFile();
// Keeps the token in a file that only its owner may read, written whole or
// not at all; an empty token removes the file. Throws ServiceStartError.
void writeTokenFile(const QString& path, const QString& token);
// A new token: 32 random letters and digits.
QString newToken();
// Whether two secrets are equal, taking the same time wherever they differ.
bool sameSecret(std::string_view given, std::string_view expected);
// "127.0.0.1:8765" or "[::1]:8765" into host and port; false when it is not one.
bool parseListenAddress(const QString& text, QString& host, int& port);

// One line per request: time, method, path, sizes, status and duration,
// never the article.
using RequestLog = std::function<void(const QString& line)>;

// The local rewrite service over HTTP, as `zorvaneseo-cli serve` and the
// window's dialog run it: POST /rewrite, GET /health, GET /.
class LocalService {
public:
    LocalService(std::shared_ptr<RewriteService> rewriter, ServiceSettings settings,
                 RequestLog log = {});
    ~LocalService();
    LocalService(const LocalService&) = delete;
    LocalService& operator=(const LocalService&) = delete;

    // Listens, and serves on threads of its own. Throws ServiceStartError.
    void start();
    // Ends serving; requests in hand are answered first.
    void stop();
    bool running() const;
    int port() const { return port_; }
    const ServiceSettings& settings() const { return settings_; }
    std::uint64_t requestsServed() const { return served_.load(); }

    struct Http;

private:
    std::shared_ptr<RewriteService> rewriter_;
    ServiceSettings settings_;
    RequestLog log_;
    int port_ = 0;
    std::atomic<std::uint64_t> served_{0};
    std::unique_ptr<Http> http_;
};

}  // namespace zv::service
