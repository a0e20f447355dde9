// Runs the test upstream proxy:
// fixture_upstream [--port N] [--auth user:pass] [--connect-reply TEXT] [--silent 1]
#include "support/FixtureMain.h"
#include "support/UpstreamProxy.h"

#include <cstdlib>

int main(int argc, char** argv) {
    fixture::BlockStopSignals();
    fixture::UpstreamProxy proxy;
    // Without a colon the whole text is the user and the password is empty.
    if (const char* auth = fixture::Option(argc, argv, "--auth")) {
        const QByteArray text(auth);
        const qsizetype colon = text.indexOf(':');
        proxy.RequireAuth(text.left(colon), colon < 0 ? QByteArray() : text.mid(colon + 1));
    }
    if (const char* reply = fixture::Option(argc, argv, "--connect-reply"))
        proxy.SetConnectReply(QByteArray(reply).replace("\\r\\n", "\r\n") + "\r\n\r\n");
    // Only the option's presence is checked, not its value.
    proxy.SetSilent(fixture::Option(argc, argv, "--silent") != nullptr);
    const int port = proxy.Start(std::atoi(fixture::Option(argc, argv, "--port", "0")));
    const int rc = fixture::RunUntilSignal("upstream proxy", port);
    proxy.Stop();
    return rc;
}
