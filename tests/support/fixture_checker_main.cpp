// Stand-ins for a checker job: fixture_checker [--proxies N]. Starts an origin ("/alive"
// answers a page with the word "alive-word"), the type script and N working proxies, prints
// "proxy 127.0.0.1:PORT" per proxy and "type URL", and last "... listening on" the origin.
#include "support/FakeProxy.h"
#include "support/FixtureMain.h"
#include "support/OriginServer.h"
#include "support/TypeScriptServer.h"

#include <sys/resource.h>

#include <cstdlib>
#include <deque>

int main(int argc, char** argv) {
    fixture::BlockStopSignals();
    // A listening socket per proxy, and their connections.
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);

    fixture::OriginServer origin;
    origin.SetReply([](const QByteArray&, const QByteArray&) {
        return fixture::OriginServer::Response("<html>alive-word</html>");
    });
    fixture::TypeScriptServer script;
    if (script.Start() == 0) return 1;
    const int count = std::atoi(fixture::Option(argc, argv, "--proxies", "10"));
    std::deque<fixture::FakeProxy> proxies;
    for (int i = 0; i < count; ++i) {
        fixture::FakeProxy& proxy = proxies.emplace_back(fixture::FakeKind::Elite);
        if (proxy.Start() == 0) return 1;
        std::printf("proxy %s\n", proxy.Address().constData());
    }
    std::printf("type %s\n", script.Url().toUtf8().constData());
    const int rc = fixture::RunUntilSignal("checker origin", origin.Start());
    for (fixture::FakeProxy& proxy : proxies)
        proxy.Stop();
    script.Stop();
    origin.Stop();
    return rc;
}
