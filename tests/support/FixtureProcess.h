#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <sys/types.h>

namespace fixture {

// A fixture program (fixture_origin, fixture_upstream) run as a child process, so that its
// threads, descriptors and memory are not counted as the test's own. It inherits the test's
// limits and is ended with SIGTERM when this goes.
class FixtureProcess {
public:
    FixtureProcess() = default;
    ~FixtureProcess();
    FixtureProcess(const FixtureProcess&) = delete;
    FixtureProcess& operator=(const FixtureProcess&) = delete;

    // Starts the program and waits for the line that names its port; 0 when none came.
    int Start(const QByteArray& program, const QByteArrayList& arguments = {});
    int Port() const { return FPort; }

private:
    int ReadPort();

    pid_t FPid = -1;
    int FOutput = -1;
    int FPort = 0;
};

} // namespace fixture
