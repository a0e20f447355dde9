#include "ProgramCopy.h"

#include <algorithm>
#include <sys/resource.h>

namespace {

// The soft "Max open files" of a running process; -1 when it cannot be read.
long SoftDescriptorLimit(qint64 pid) {
    const QByteArray limits = ReadAll(QStringLiteral("/proc/%1/limits").arg(pid));
    for (const QByteArray& line : limits.split('\n'))
        if (line.startsWith("Max open files"))
            return line.mid(14).simplified().split(' ').value(0).toLong();
    return -1;
}

// Started under the usual soft limit of 1,024 open files, the program raises it: its relay
// needs two for each of up to 1,024 browser connections.
TEST(Program, RaisesItsDescriptorLimitAtStartUp) {
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit usual = saved;
    usual.rlim_cur = std::min<rlim_t>(1024, saved.rlim_max);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &usual), 0); // the program inherits it
    ProgramCopy copy;
    copy.Start();
    setrlimit(RLIMIT_NOFILE, &saved);
    const long expected =
        saved.rlim_max == RLIM_INFINITY ? 4096 : std::min<long>(4096, long(saved.rlim_max));
    EXPECT_TRUE(WaitFor([&] { return SoftDescriptorLimit(copy.program.processId()) == expected; }))
        << SoftDescriptorLimit(copy.program.processId());
    // Ended once start-up is over (its command socket is there).
    ASSERT_TRUE(WaitFor([&] { return QFile::exists(copy.File("run") + "/tollvane/command"); }));
    copy.TerminateInOrder();
}

} // namespace
