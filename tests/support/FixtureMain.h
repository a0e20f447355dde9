#pragma once

#include <QByteArray>
#include <csignal>
#include <cstdio>
#include <cstring>

// Shared by the fixture programs: option lookup and waiting for Ctrl+C or SIGTERM.
namespace fixture {

inline const char* Option(int argc, char** argv, const char* name, const char* fallback = nullptr) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0) return argv[i + 1];
    return fallback;
}

inline int RunUntilSignal(const char* what, int port) {
    if (port == 0) {
        std::fprintf(stderr, "%s: cannot listen\n", what);
        return 1;
    }
    std::printf("%s listening on 127.0.0.1:%d\n", what, port);
    std::fflush(stdout);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    int signal = 0;
    sigwait(&set, &signal);
    return 0;
}

// Blocks the stop signals in every thread, so RunUntilSignal receives them.
inline void BlockStopSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
}

} // namespace fixture
