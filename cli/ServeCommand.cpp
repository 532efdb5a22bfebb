/*
 * Runs the local rewrite service in the foreground until SIGINT or SIGTERM. The serve and rewrite
 * options become the service's settings (listen address, an optional bearer token read from a
 * file, and a body limit) and its rewrite defaults. The library is read once before the start, so
 * a library that cannot be read stops it. The stop signals are blocked before the service exists,
 * so the sigwait on the calling thread takes them; the service is then stopped. Each failure
 * becomes a message and exit status 1 through reported.
 */
#include "cli/ServeCommand.h"

#include "cli/Report.h"
#include "service/LocalService.h"
#include "util/ProgramFolder.h"

#include <pthread.h>
#include <csignal>
#include <cstdio>

namespace zv::cli {

namespace {

service::ServiceSettings settingsFor(const ServeOptions& serve, const RewriteOptions& rewrite) {
    service::ServiceSettings settings;
    // parseListenAddress fills host and port; a false return ends the command with a message
    // quoting the value given.
    if (!service::parseListenAddress(serve.listen, settings.host, settings.port))
        throw Failure{QStringLiteral("--listen 须为 地址:端口，例如 127.0.0.1:8765 或 [::1]:8765，"
                                     "不能是 ") +
                      serve.listen};
    if (!serve.tokenFile.isEmpty()) {
        try {
            settings.token = service::readTokenFile(serve.tokenFile);
        } catch (const service::ServiceStartError& e) {
            throw Failure{e.message()};
        }
    }
    // The same megabyte limit as the rewrite's --max-input-mb; for example, 8 gives 8388608 bytes.
    settings.maxBodyBytes = rewrite.maxInputMegabytes * 1024 * 1024;
    return settings;
}

service::RewriteDefaults defaultsFor(const RewriteOptions& rewrite) {
    // Values pass as given, so unset options stay unset here instead of being filled from the
    // database as prepareJob does.
    return {rewrite.stripTags, rewrite.perClause, rewrite.insertKeywords,
            rewrite.wordAware, rewrite.htmlView,  rewrite.seed};
}

void logLine(const QString& line) {
    const QByteArray bytes = (line + u'\n').toUtf8();
    // Nothing is flushed or checked: a lost log line does not stop the service.
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stderr);
}

void announce(const service::LocalService& service, const service::LibraryHealth& health,
              const ServeOptions& serve) {
    const auto& s = service.settings();
    const QString host = s.host.contains(u':') ? u'[' + s.host + u']' : s.host;
    logLine(QStringLiteral("本地接口服务已启动：http://%1:%2/（词库 %3 个词条；按 Ctrl+C 停止）")
                .arg(host)
                .arg(service.port())
                .arg(health.pairs));
    if (!s.token.isEmpty())
        logLine(QStringLiteral("每个请求须带 Authorization: Bearer 令牌（令牌在 %1 中）。")
                    .arg(serve.tokenFile));
    // The warning appears whenever the host is not a loopback address.
    if (!service::isLoopback(s.host))
        logLine(QStringLiteral("注意：在 %1 上监听，其他机器也能访问本服务。").arg(s.host));
}

}  // namespace

int runServe(const ServeOptions& serve, const RewriteOptions& rewrite,
             const QString& databasePath) {
    return reported([&] {
        const service::ServiceSettings settings = settingsFor(serve, rewrite);
        auto rewriter = std::make_shared<service::RewriteService>(databasePath, programFolder(),
                                                                  defaultsFor(rewrite));
        // Read now, so that a library that cannot be read stops the start.
        const service::LibraryHealth health = rewriter->health();
        if (!health.ready)
            throw Failure{health.problem};
        // Every thread the service starts inherits the mask: the signals
        // wait for sigwait below.
        sigset_t stopping;
        sigemptyset(&stopping);
        sigaddset(&stopping, SIGINT);
        sigaddset(&stopping, SIGTERM);
        // This must come before the LocalService exists; a thread started earlier would keep the
        // signals unblocked and could take them instead of sigwait.
        pthread_sigmask(SIG_BLOCK, &stopping, nullptr);
        // Ignoring SIGPIPE means a client hanging up mid-reply makes the write fail rather than
        // ending the process.
        std::signal(SIGPIPE, SIG_IGN);
        service::LocalService service(rewriter, settings, logLine);
        try {
            service.start();
        } catch (const service::ServiceStartError& e) {
            throw Failure{e.message()};
        }
        announce(service, health, serve);
        int signal = 0;
        // Either signal ends the wait; which one arrived is not used.
        sigwait(&stopping, &signal);
        service.stop();
        logLine(QStringLiteral("本地接口服务已停止。"));
        return 0;
    });
}

}  // namespace zv::cli
