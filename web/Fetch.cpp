/*
 * Fetches web pages through libcurl and decodes them to text. CurlHttpClient::get builds a fresh
 * handle for each call and streams the body into a Transfer through collect, while progress ends
 * the exchange once the shared cancel flag is set. getHTTPPage and getHTTPPage8 both go through
 * fetchDecoded, which asks the client for the body and decodes it with BytesToBstr. Any failure or
 * exception there becomes empty text. The library's global setup runs once, from the first client
 * constructed.
 */
#include "web/Fetch.h"

#include <curl/curl.h>
#include <QStringDecoder>
#include <mutex>
#include <stdexcept>

namespace zv::web {

namespace {

// State shared by both callbacks for one exchange. It lives on get's stack, so the callbacks may
// only run inside that call's curl_easy_perform.
struct Transfer {
    QByteArray body;
    qint64 cap;
    bool overCap = false;
    const std::atomic<bool>* cancelled;
};

size_t collect(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    // Checked before each append, so the body never exceeds cap: with cap 1048576 and 1048000
    // bytes held, a 1000-byte chunk sets overCap and is dropped.
    if (transfer->body.size() + qint64(bytes) > transfer->cap) {
        transfer->overCap = true;
        return 0;  // ends the exchange as a failure
    }
    transfer->body.append(data, qsizetype(bytes));
    return bytes;
}

int progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* transfer = static_cast<const Transfer*>(user);
    // A non-zero return makes libcurl abort the transfer; a null flag never cancels.
    return transfer->cancelled && transfer->cancelled->load() ? 1 : 0;
}

void initialiseCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct CurlDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};

// The catch covers the std::invalid_argument that BytesToBstr throws for an unknown character set.
QString fetchDecoded(HttpClient& client, const QString& url, const QString& charset) {
    if (!IsObjInstalled(QStringLiteral("Microsoft.XMLHTTP")))
        return {};
    try {
        const std::optional<QByteArray> body = client.get(url);
        return body ? BytesToBstr(*body, charset) : QString();
    } catch (const std::exception&) {
        return {};
    }
}

}  // namespace

CurlHttpClient::CurlHttpClient(FetchLimits limits, std::shared_ptr<std::atomic<bool>> cancelled)
    : limits_(limits), cancelled_(std::move(cancelled)) {
    initialiseCurlOnce();
}

std::optional<QByteArray> CurlHttpClient::get(const QString& url) {
    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl)
        return std::nullopt;
    // cancelled_ may hold nothing when no flag was given, and progress allows for that.
    Transfer transfer{{}, limits_.maxBodyBytes, false, cancelled_.get()};
    const QByteArray address = url.toUtf8();
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, address.constData());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, limits_.maxRedirects);
    curl_easy_setopt(c, CURLOPT_TIMEOUT, limits_.totalSeconds);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, limits_.connectSeconds);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);  // safe off the main thread
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(limits_.maxBodyBytes));
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, progress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &transfer);
    // Without this libcurl never calls the progress callback, so setting the cancel flag would
    // have no effect.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "");  // whatever the library can decode
    // Either failure returns nothing, so a partial body never reaches the caller.
    if (curl_easy_perform(c) != CURLE_OK || transfer.overCap)
        return std::nullopt;
    return transfer.body;
}

bool IsObjInstalled(const QString& className) {
    for (const char* known : {"Microsoft.XMLHTTP", "Msxml2.XMLHTTP", "adodb.stream"})
        if (className.compare(QLatin1String(known), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString BytesToBstr(const QByteArray& CodeBody, const QString& CodeSet) {
    // Windows reads "GB2312" as its code page 936, which is GBK.
    const QString name =
        CodeSet.compare(u"GB2312", Qt::CaseInsensitive) == 0 ? QStringLiteral("GBK") : CodeSet;
    QStringDecoder decoder(name.toLatin1().constData());
    if (!decoder.isValid())
        throw std::invalid_argument("unknown character set");
    return decoder(CodeBody);
}

QString getHTTPPage(HttpClient& client, const QString& url) {
    return fetchDecoded(client, url, QStringLiteral("GB2312"));
}

QString getHTTPPage8(HttpClient& client, const QString& url) {
    return fetchDecoded(client, url, QStringLiteral("UTF-8"));
}

}  // namespace zv::web
