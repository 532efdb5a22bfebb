#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

namespace zv::service {

// What a service answered to one article, or why nothing came back.
struct ServiceReply {
    int status = 0;   // 0: no answer
    QString text;     // the rewritten article
    QString failure;  // the service's error, or why it could not be reached
};

// Sends an article to a service, as a program of the user's would: a JSON
// POST /rewrite with the token. A service listening on every address is
// reached on the loopback one.
ServiceReply askService(const QString& host, int port, const QString& token,
                        const QString& article);

// How the window's dialog reaches the service; tests may give their own.
using ServiceAsker = std::function<ServiceReply(const QString& host, int port, const QString& token,
                                                const QString& article)>;

}  // namespace zv::service
