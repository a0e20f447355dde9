#pragma once

#include "platform/TcpConnection.h"

#include <QByteArray>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class Interrupter;
class TcpServer;

// What a server keeps per accepted connection; derived servers add their own state.
class TcpContext {
public:
    explicit TcpContext(std::unique_ptr<TcpConnection> connection);
    virtual ~TcpContext();

    TcpConnection& Connection() { return *FConnection; }
    // Fired when the server stops; give it to every socket the context opens itself.
    const Interrupter* StopSignal() const { return FStop; }

private:
    friend class TcpServer;
    std::unique_ptr<TcpConnection> FConnection;
    const Interrupter* FStop = nullptr;
};

// A listening TCP server that runs one thread per accepted connection. The thread calls
// Execute again and again while it returns true; returning false or raising ends the
// connection. Stopping closes the listeners and every connection and waits for the threads.
class TcpServer {
public:
    using ExceptionEvent = std::function<void(TcpContext& context, const std::exception& error)>;

    TcpServer();
    virtual ~TcpServer();
    TcpServer(const TcpServer&) = delete;
    TcpServer& operator=(const TcpServer&) = delete;

    // Bindings are IPv4 address texts; port 0 takes a free port (see BoundPort).
    void AddBinding(const QByteArray& address, int port);
    void ClearBindings();
    int BindingCount() const { return int(FBindings.size()); }
    const QByteArray& BindingAddress(int binding) const { return FBindings.at(binding).Address; }
    // The port a binding listens on while active (the chosen one for port 0).
    int BoundPort(int binding = 0) const;

    bool Active() const { return FActive; }
    void SetActive(bool active);

    // Connections above this many at once are closed as soon as they are accepted.
    int MaxConnections() const { return FMaxConnections; }
    void SetMaxConnections(int count) { FMaxConnections = count; }
    int ConnectionCount() const { return FConnectionCount.load(); }

    ExceptionEvent OnException;

protected:
    virtual std::unique_ptr<TcpContext> CreateContext(std::unique_ptr<TcpConnection> connection);
    virtual void DoConnect(TcpContext& context) {}
    // The base closes the accepted connection.
    virtual void DoDisconnect(TcpContext& context);
    virtual bool DoExecute(TcpContext& context) = 0;
    virtual void DoException(TcpContext& context, const std::exception& error);
    // Derived destructors call this first, so no thread runs a hook of a half-destroyed object.
    void Stop();

private:
    struct Binding {
        QByteArray Address;
        int Port = 0;
        int BoundPort = 0;
        int Socket = -1;
    };

    void Start();
    void OpenListener(Binding& binding);
    void CloseListeners();
    void AcceptLoop();
    void Accept(int listener);
    void RunConnection(std::unique_ptr<TcpContext> context);
    void ReapFinished();
    void JoinAll();

    std::vector<Binding> FBindings;
    bool FActive = false;
    int FMaxConnections = 1024;
    std::atomic<int> FConnectionCount{0};
    std::unique_ptr<Interrupter> FStop;
    std::thread FAcceptThread;
    std::mutex FThreadsLock;
    std::map<std::thread::id, std::thread> FThreads;
    std::vector<std::thread::id> FFinished;
};
