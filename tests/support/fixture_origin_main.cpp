// Runs the test origin: fixture_origin [--port N]. "/bytes/N" answers N bytes.
#include "support/FixtureMain.h"
#include "support/OriginServer.h"

#include <cstdlib>

int main(int argc, char** argv) {
    fixture::BlockStopSignals();
    fixture::OriginServer origin;
    const int port = origin.Start(std::atoi(fixture::Option(argc, argv, "--port", "0")));
    const int rc = fixture::RunUntilSignal("origin", port);
    origin.Stop();
    return rc;
}
