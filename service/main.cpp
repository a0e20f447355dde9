// tvn-service: the proxy-list service of Tollvane, for tests, the demo and self-hosting.
#include "service/HttpServer.h"

#include <QByteArray>
#include <QString>

#include <csignal>
#include <cstdio>
#include <pthread.h>
#include <thread>

namespace {

// SIGINT and SIGTERM end the service; a thread of its own waits for them, so the server is
// never stopped from inside a signal handler.
void StopOnSignals(THttpServer& server) {
    // The signals are blocked rather than handled, so they stay pending until sigwait on the
    // waiting thread receives them. That detached thread ends after the first signal, having
    // called Stop, which lets Run return.
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    std::thread([set, &server] {
        int signal = 0;
        sigwait(&set, &signal);
        server.Stop();
    }).detach();
}

int Usage() {
    std::fputs("usage: tvn-service [--proxies FILE] [--listen ADDR:PORT] "
               "[--announce MAJOR.MINOR.BUILD|message|link] [--public-url URL] [--quiet]\n"
               "Serves the proxy list of FILE (one proxy a line:\n"
               "  address:port|code|country|rating|types|ssl|post|speed|ping|uptime)\n"
               "on 127.0.0.1:8080 unless --listen says otherwise; port 0 picks a free one.\n",
               stderr);
    // Exit status 2 marks a usage error, kept apart from status 1 for a failed bind.
    return 2;
}

struct TOptions {
    TServiceConfig Config;
    QByteArray Host = "127.0.0.1";
    int Port = 8080;
    bool Quiet = false;
};

bool ParseListen(const QByteArray& text, TOptions& options) {
    const qsizetype colon = text.lastIndexOf(':');
    bool ok = false;
    options.Port = text.mid(colon + 1).toInt(&ok);
    options.Host = text.left(colon);
    return colon > 0 && ok && options.Port >= 0 && options.Port <= 65535;
}

bool ParseArguments(int argc, char** argv, TOptions& options) {
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg = argv[i];
        // Every option except --quiet takes the next argument as its value, so any of them given
        // last is a usage error.
        const bool hasValue = i + 1 < argc;
        if (arg == "--quiet")
            options.Quiet = true;
        else if (!hasValue)
            return false;
        else if (arg == "--proxies")
            options.Config.ProxyFile = QString::fromLocal8Bit(argv[++i]);
        else if (arg == "--announce")
            options.Config.Announce = argv[++i];
        else if (arg == "--public-url")
            options.Config.BaseUrl = argv[++i];
        else if (arg == "--listen") {
            if (!ParseListen(argv[++i], options)) return false;
        } else
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    TOptions options;
    if (!ParseArguments(argc, argv, options)) return Usage();
    // Only the shape of the announcement is checked here, so the empty base URL does not matter. A
    // malformed announcement stops the start with status 2.
    if (!options.Config.Announce.isEmpty() &&
        TService::VersionReply(options.Config.Announce, {}).isEmpty()) {
        std::fputs("tvn-service: --announce wants MAJOR.MINOR.BUILD|message|link\n", stderr);
        return 2;
    }
    TService service(options.Config);
    THttpServer server(service, [&](const QByteArray& line) {
        if (!options.Quiet) std::fprintf(stderr, "tvn-service: %s\n", line.constData());
    });
    const int port = server.Bind(options.Host, options.Port);
    if (port < 0) {
        std::fprintf(stderr, "tvn-service: cannot listen on %s:%d\n", options.Host.constData(),
                     options.Port);
        return 1;
    }
    const QByteArray base = "http://" + options.Host + ':' + QByteArray::number(port);
    // Without --public-url, the links point at the bound address, whose port is the one actually
    // picked when 0 was asked for. The constructor had only the empty configured URL.
    if (options.Config.BaseUrl.isEmpty()) service.SetBaseUrl(base);
    // Scripts read the address from this first line.
    std::printf("tvn-service: listening on %s\n", base.constData());
    std::fflush(stdout);
    // Before the server's threads start, so that they inherit the blocked signals.
    StopOnSignals(server);
    // Run blocks until the signal thread calls Stop.
    server.Run();
    return 0;
}
