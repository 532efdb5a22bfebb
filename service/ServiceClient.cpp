/*
 * Sends one article to the local rewrite service and turns the outcome into a ServiceReply. Status
 * 0 with a message means no response came back. A status other than 200 carries the service's
 * "error" text, or "HTTP n" when there is none. A 200 carries the rewritten text.
 */
#include "service/ServiceClient.h"

#include <httplib.h>
#include <QJsonDocument>
#include <QJsonObject>

namespace zv::service {

namespace {

// The library's own texts for these are English.
QString failureText(httplib::Error error) {
    // Connection failures and timed-out or broken reads and writes get their own messages; any
    // other httplib error shows its numeric code.
    switch (error) {
        case httplib::Error::Connection:
            return QStringLiteral("无法连接本地接口服务：服务没有在运行，或地址、端口不对。");
        case httplib::Error::ConnectionTimeout:
        case httplib::Error::Read:
        case httplib::Error::Write:
            return QStringLiteral("本地接口服务没有按时回答，或连接中断了。请稍后再试。");
        default:
            return QStringLiteral("无法请求本地接口服务（错误 %1）。").arg(int(error));
    }
}

}  // namespace

namespace {

// A wildcard bind address can't be dialled, so all-IPv4 maps to the IPv4 loopback and all-IPv6 to
// the IPv6 one; any other host is used as given.
QString reachableHost(const QString& host) {
    if (host == u"0.0.0.0")
        return QStringLiteral("127.0.0.1");
    if (host == u"::")
        return QStringLiteral("::1");
    return host;
}

}  // namespace

ServiceReply askService(const QString& host, int port, const QString& token,
                        const QString& article) {
    httplib::Client client(reachableHost(host).toStdString(), port);
    // Two seconds to connect, ten to read the answer.
    client.set_connection_timeout(2);
    client.set_read_timeout(10);
    httplib::Headers headers;
    // An empty token sends no Authorization header at all.
    if (!token.isEmpty())
        headers.emplace("Authorization", "Bearer " + token.toStdString());
    const QByteArray body = QJsonDocument(QJsonObject{{QStringLiteral("text"), article}})
                                .toJson(QJsonDocument::Compact);
    const auto answer = client.Post("/rewrite", headers, body.constData(), std::size_t(body.size()),
                                    "application/json");
    if (!answer)
        return {0, {}, failureText(answer.error())};
    // A body that isn't a JSON object parses to an empty object, so the lookups below fall back to
    // their defaults.
    const QJsonObject reply =
        QJsonDocument::fromJson(QByteArray::fromStdString(answer->body)).object();
    if (answer->status != 200)
        return {answer->status,
                {},
                reply.value(QStringLiteral("error"))
                    .toString(QStringLiteral("HTTP %1").arg(answer->status))};
    // A 200 with no text string gives empty text and no failure.
    return {200, reply.value(QStringLiteral("text")).toString(), {}};
}

}  // namespace zv::service
