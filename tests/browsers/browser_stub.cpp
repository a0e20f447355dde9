// Stands in for a browser in the process tests. Copied under a browser's name, it notes each
// start in $TV_STUB_LOG and, like a browser, rewrites its prefs file ($TV_STUB_PREFS) a
// moment after it is asked to end. With --ignore-term it must be killed. It never outlives
// 30 seconds.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {
volatile std::sig_atomic_t gTerm = 0;
void OnTerm(int) {
    gTerm = 1;
}

void Append(const char* env, const char* text) {
    const char* file = std::getenv(env);
    if (!file || !*file) return;
    if (FILE* f = std::fopen(file, "a")) {
        std::fputs(text, f);
        std::fclose(f);
    }
}
} // namespace

int main(int argc, char** argv) {
    const bool ignoreTerm = argc > 1 && std::strcmp(argv[1], "--ignore-term") == 0;
    std::signal(SIGTERM, ignoreTerm ? SIG_IGN : OnTerm);
    char line[64];
    std::snprintf(line, sizeof line, "started %d\n", int(getpid()));
    Append("TV_STUB_LOG", line);
    // Tells a waiting test that the stub now answers SIGTERM as a browser would.
    std::puts("ready");
    std::fflush(stdout);
    for (int i = 0; i < 300 && !gTerm; ++i)
        usleep(100 * 1000);
    if (gTerm) {
        usleep(300 * 1000);
        Append("TV_STUB_PREFS", "user_pref(\"stub.exit\", 1);\n");
    }
    return 0;
}
