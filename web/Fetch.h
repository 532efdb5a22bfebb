#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>
#include <memory>
#include <optional>

namespace zv::web {

// One blocking HTTP GET, the stand-in for the system's request object.
class HttpClient {
public:
    virtual ~HttpClient() = default;
    // The body of the completed exchange, whatever its status; nothing when
    // the exchange did not complete.
    virtual std::optional<QByteArray> get(const QString& url) = 0;
};

// The limits of one exchange.
struct FetchLimits {
    long totalSeconds = 15;   // the whole exchange, redirects included
    long connectSeconds = 5;  // reaching the server
    long maxRedirects = 5;
    qint64 maxBodyBytes = 1 << 20;  // a larger body makes the exchange fail
};

// libcurl: http and https only (also after redirects), proxies from the usual
// environment variables (http_proxy, https_proxy, no_proxy). Setting
// `cancelled` ends an exchange in progress as a failure.
class CurlHttpClient : public HttpClient {
public:
    explicit CurlHttpClient(FetchLimits limits = {},
                            std::shared_ptr<std::atomic<bool>> cancelled = nullptr);
    std::optional<QByteArray> get(const QString& url) override;

private:
    FetchLimits limits_;
    std::shared_ptr<std::atomic<bool>> cancelled_;
};

// Whether a component of this name is available: the HTTP request classes
// ("Microsoft.XMLHTTP", "Msxml2.XMLHTTP") and the stream class
// ("adodb.stream"), compared without regard to letter case. Never fails.
bool IsObjInstalled(const QString& className);

// Decodes a body in a character set: "GB2312" as Windows reads it (code page
// 936, GBK), "UTF-8" with its byte order mark dropped, or any other name the
// converter knows. Bytes not valid in the set become U+FFFD. Throws
// std::invalid_argument for an unknown character set.
QString BytesToBstr(const QByteArray& CodeBody, const QString& CodeSet);

// The page at `url` decoded as GB2312 (getHTTPPage) or UTF-8 (getHTTPPage8);
// empty text on any failure, without a message.
QString getHTTPPage(HttpClient& client, const QString& url);
QString getHTTPPage8(HttpClient& client, const QString& url);

}  // namespace zv::web
