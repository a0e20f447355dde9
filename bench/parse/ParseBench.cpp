// Plain-text list parsing against grep extracting the same matches from the same file.
// Usage: parse_bench WORK_DIR [ROUNDS]
// Prints "parse-growth: ..." (time for 200,000 proxies against twice the time for 100,000)
// and, last, "parse: ratio R (goal G) ours X peer Y ms" with R = grep / ours.
#include "model/ProxyList.h"

#include <QBuffer>
#include <QFile>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

const char* kPattern = "[0-9]{1,3}\\.[0-9]{1,3}\\.[0-9]{1,3}\\.[0-9]{1,3}[^0-9]+[0-9]{2,5}";

// Distinct public-looking addresses with common proxy ports, one "ip:port" per line.
std::string WriteList(const std::string& path, int count, unsigned seed) {
    std::mt19937 rng(seed);
    static const int ports[] = {80, 3128, 8080, 8000, 1080, 8888, 53281, 999, 443, 65000};
    std::string text;
    text.reserve(size_t(count) * 22);
    char line[64];
    for (int i = 0; i < count; ++i) {
        const unsigned a = 1 + rng() % 222, b = rng() % 256, c = rng() % 256, d = 1 + rng() % 254;
        const int port = ports[rng() % 10];
        std::snprintf(line, sizeof line, "%u.%u.%u.%u:%d\n", a, b, c, d, port);
        text += line;
    }
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    return path;
}

double OursMs(TProxyCollection& list, const std::string& path, int& found) {
    const auto t0 = Clock::now();
    QFile file(QString::fromStdString(path));
    file.open(QIODevice::ReadOnly);
    list.ParseStream(file, nullptr);
    const auto t1 = Clock::now();
    found = list.Count();
    return std::chrono::duration<double, std::milli>(t1 - t0).count();
}

double GrepMs(const std::string& path, int& found) {
    const std::string cmd = "LC_ALL=C grep -oE '" + std::string(kPattern) + "' '" + path + "'";
    const auto t0 = Clock::now();
    FILE* p = popen(cmd.c_str(), "r");
    char buf[1 << 16];
    size_t n;
    int lines = 0;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
        lines += int(std::count(buf, buf + n, '\n'));
    pclose(p);
    const auto t1 = Clock::now();
    found = lines;
    return std::chrono::duration<double, std::milli>(t1 - t0).count();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s WORK_DIR [ROUNDS]\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 7;
    const std::string small = WriteList(dir + "/proxies-100k.txt", 100000, 1);
    const std::string large = WriteList(dir + "/proxies-200k.txt", 200000, 2);

    TProxyCollection list;
    list.SetNoDuplicates(true);
    {
        // The first parse loads the country tables; that is not what is measured.
        QByteArray warm("1.2.3.4:80");
        QBuffer buffer(&warm);
        buffer.open(QIODevice::ReadOnly);
        list.ParseStream(buffer, nullptr);
    }

    std::vector<double> ours, grep, ours200;
    int oursFound = 0, grepFound = 0, found200 = 0;
    for (int r = 0; r < rounds; ++r) {
        // Alternate which side goes first so neither always meets a warm cache.
        if (r % 2 == 0) {
            ours.push_back(OursMs(list, small, oursFound));
            grep.push_back(GrepMs(small, grepFound));
        } else {
            grep.push_back(GrepMs(small, grepFound));
            ours.push_back(OursMs(list, small, oursFound));
        }
        ours200.push_back(OursMs(list, large, found200));
    }
    if (oursFound != grepFound)
        std::printf("parse: note: %d records against %d grep matches (duplicates dropped)\n",
                    oursFound, grepFound);

    const double o = Median(ours), g = Median(grep), o2 = Median(ours200);
    std::printf("parse-growth: ratio %.3f (goal %.3f) ours %.1f peer %.1f ms"
                " (200k proxies against twice 100k)\n",
                2 * o / o2, 2 / 2.2, o2, 2 * o);
    std::printf("parse: ratio %.3f (goal %.3f) ours %.1f peer %.1f ms\n", g / o, 1 / 3.0, o, g);
    return 0;
}
