// Runs the relay on its own:
// relay_demo [--port N] [--gateway host:port] [--gateway-auth user:pass]
//            [--local host:port] [--local-auth user:pass] [--debug 1]
// With a gateway, every dotted host goes through it, as while the program is proxying.
#include "relay/ProxyServer.h"
#include "support/FixtureMain.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

int main(int argc, char** argv) {
    using fixture::Option;
    fixture::BlockStopSignals();
    TProxyServer relay;
    relay.AddBinding("127.0.0.1", std::atoi(Option(argc, argv, "--port", "0")));
    try {
        if (const char* gateway = Option(argc, argv, "--gateway")) {
            relay.GatewayHosts() = QStringList{QStringLiteral(".")};
            relay.SetGatewayProxy(QString::fromLocal8Bit(gateway));
        }
        relay.SetGatewayProxyUserPass(
            QString::fromLocal8Bit(Option(argc, argv, "--gateway-auth", "")));
        relay.SetLocalProxy(QString::fromLocal8Bit(Option(argc, argv, "--local", "")));
        relay.SetLocalProxyUserPass(QString::fromLocal8Bit(Option(argc, argv, "--local-auth", "")));
        if (Option(argc, argv, "--debug")) {
            static std::mutex printing;
            relay.SetOnDebugData([](const QString& data) {
                std::lock_guard lock(printing);
                std::printf("%s\n", data.toLocal8Bit().constData());
                std::fflush(stdout);
            });
        }
        relay.SetActive(true);
    } catch (const Exception& error) {
        std::fprintf(stderr, "relay_demo: %s\n", error.what());
        return 1;
    }
    const int rc = fixture::RunUntilSignal("relay", relay.BoundPort());
    relay.SetActive(false);
    return rc;
}
