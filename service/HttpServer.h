#pragma once

#include "service/Service.h"

#include <QByteArray>

#include <functional>
#include <memory>
#include <thread>

namespace httplib {
class Server;
}

// TService over HTTP/1.1 (keep-alive, a pool of server threads). One log line per request
// goes to the log callback.
class THttpServer {
public:
    using TLog = std::function<void(const QByteArray& line)>;

    explicit THttpServer(TService& service, TLog log = {});
    ~THttpServer();

    // Binds host:port (port 0: any free port): the bound port, or -1 when the address cannot
    // be bound. Callers may connect from then on; their requests wait for Start or Run.
    int Bind(const QByteArray& host, int port);
    // Serves on a thread of its own.
    void Start();
    // Serves on the calling thread until Stop.
    void Run();
    // Any thread; also from a signal handler.
    void Stop();

private:
    void Route();

    TService& FService;
    TLog FLog;
    std::unique_ptr<httplib::Server> FServer;
    std::thread FThread;
};
