/*
 * Runs a fixture program as a child with its stdout on a pipe, and reads the pipe until the line
 * RunUntilSignal prints, which names the port. The destructor sends the child SIGTERM, reaps it
 * and closes the pipe.
 */
#include "support/FixtureProcess.h"

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace fixture {

namespace {

constexpr int kStartMs = 20000;
constexpr QByteArrayView kListening("listening on 127.0.0.1:");

} // namespace

FixtureProcess::~FixtureProcess() {
    if (FPid > 0) {
        kill(FPid, SIGTERM);
        waitpid(FPid, nullptr, 0);
    }
    if (FOutput >= 0) close(FOutput);
}

int FixtureProcess::Start(const QByteArray& program, const QByteArrayList& arguments) {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return 0;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    std::vector<char*> argv{const_cast<char*>(program.constData())};
    for (const QByteArray& argument : arguments)
        argv.push_back(const_cast<char*>(argument.constData()));
    argv.push_back(nullptr);
    const int rc = posix_spawn(&FPid, program.constData(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // With the parent's write end gone, a child that dies before printing makes read return 0, so
    // ReadPort gives up at once.
    close(out[1]);
    FOutput = out[0];
    if (rc != 0) {
        // Keeps the destructor from signalling a process that never started.
        FPid = -1;
        return 0;
    }
    FPort = ReadPort();
    return FPort;
}

// The program prints "<what> listening on 127.0.0.1:<port>" once it listens.
int FixtureProcess::ReadPort() {
    QByteArray output;
    char buffer[256];
    pollfd p{FOutput, POLLIN, 0};
    // kStartMs bounds each wait, not the whole read.
    while (!output.contains('\n') && poll(&p, 1, kStartMs) > 0) {
        const ssize_t n = read(FOutput, buffer, sizeof buffer);
        if (n <= 0) return 0;
        output.append(buffer, n);
    }
    const qsizetype at = output.indexOf(kListening);
    return at < 0 ? 0 : output.mid(at + kListening.size()).split('\n').first().toInt();
}

} // namespace fixture
