// Saving and loading a configuration with 10,000 records, against zlib level 9 compressing
// the same stream bytes alone. Goal: building and parsing the stream (and inflating it)
// add at most 30% to the compression time.

#include "settings/ProgramConfig.h"

#include <QRandomGenerator>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>
#include <zlib.h>

namespace {

// The record count is used by Fill and checked after every timed load, which aborts on any other
// count.
constexpr int kRecords = 10000;
// The round count is odd, so Median's v[size/2] is the true middle: index 10 of 21 sorted times.
constexpr int kRounds = 21;
// The printed ratio is kAllowance * peer / ours. With peer at 10 ms and ours at 13 ms it gives
// 1.000, so a ratio of at least 1.0 meets the 30% allowance.
constexpr double kAllowance = 1.3;

void Fill(TProgramConfig& config) {
    static const char* const countries[][2] = {
        {"United States", "US"}, {"Россия", "RU"},  {"Deutschland", "DE"},
        {"France", "FR"},        {"Brasil", "BR"},  {"中国", "CN"},
        {"España", "ES"},        {"Україна", "UA"}, {"Indonesia", "ID"}};
    // The fixed seed makes every run save the same stream.
    QRandomGenerator rng(42);
    for (int i = 0; i < kRecords; ++i) {
        const auto& c = countries[rng.bounded(int(std::size(countries)))];
        const QString ip = QStringLiteral("%1.%2.%3.%4")
                               .arg(rng.bounded(1, 224))
                               .arg(rng.bounded(256))
                               .arg(rng.bounded(256))
                               .arg(rng.bounded(1, 255));
        // The third argument takes rng.bounded(21) * 0.25, which is 0 to 5 in steps of 0.25.
        TProxtData* r =
            config.ProxyList()->Add(QString::fromUtf8(c[0]), QString::fromUtf8(c[1]),
                                    rng.bounded(21) * 0.25, ip, int(rng.bounded(1, 65536)));
        // Records 0, 3, 6 and so on are left as added, so 3334 of the 10000 carry no test results.
        if (i % 3 == 0) continue; // an untested record
        // Alive is drawn from 1 or 2, while the other tri-states are drawn from 0 to 2.
        r->SetAlive(TTriState(rng.bounded(1, 3)));
        r->SetElite(TTriState(rng.bounded(3)));
        r->SetAnonymous(TTriState(rng.bounded(3)));
        r->SetHttpPost(TTriState(rng.bounded(3)));
        r->SetHttpsPost(TTriState(rng.bounded(3)));
        r->SetSpeed(rng.bounded(1, 2000000));
        // The ping goes from 0.001 to 14.999, in steps of 0.001.
        r->SetPing(rng.bounded(1, 15000) / 1000.0L);
        r->SetTested(true);
    }
    // 200 banned entries are added, with the last octet i % 7, giving 0 to 6.
    for (int i = 0; i < 200; ++i)
        config.BanedProxy()->append(QStringLiteral("10.0.%1.%2:8080=46000.5").arg(i).arg(i % 7));
}

using Clock = std::chrono::steady_clock;

template <class F> double Ms(F&& f) {
    const auto start = Clock::now();
    f();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The vector is taken by value, so sorting does not reorder the caller's times.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main() {
    TProgramConfig config(9);
    Fill(config);
    // The stream is built once, and the peer compresses exactly these bytes every round.
    const QByteArray reference = config.SaveToStream();
    std::vector<double> ours, peer;
    for (int round = 0; round < kRounds; ++round) {
        // Alternate which side runs first so neither always gets the warm cache.
        // The program loads into a configuration it has already built; building and freeing
        // it are not part of loading.
        auto runOurs = [&] {
            // The target configuration is built before the timer starts, and it is freed after the
            // timer stops.
            auto loaded = std::make_unique<TProgramConfig>(9);
            ours.push_back(Ms([&] {
                const QByteArray file = config.SaveToCompressed();
                loaded->LoadFromStream(stream::Inflate(file));
            }));
            if (loaded->ProxyList()->Count() != kRecords) std::abort();
        };
        auto runPeer = [&] {
            peer.push_back(Ms([&] {
                // compressBound gives the worst-case output size, and compress2 lowers size to the
                // bytes it actually wrote.
                uLongf size = compressBound(uLong(reference.size()));
                const std::unique_ptr<Bytef[]> out(new Bytef[size]); // left uninitialized
                if (compress2(out.get(), &size, reinterpret_cast<const Bytef*>(reference.data()),
                              uLong(reference.size()), 9) != Z_OK)
                    std::abort();
            }));
        };
        if (round % 2) {
            runOurs();
            runPeer();
        } else {
            runPeer();
            runOurs();
        }
    }
    // Where our time goes, for whoever tunes it.
    std::vector<double> build, inflate, parse, destroy;
    // The five rounds give Median index 2 of the sorted times.
    for (int round = 0; round < 5; ++round) {
        // The compressed input for the inflate step is made outside every timed part.
        QByteArray bytes, file = stream::Compress(reference);
        build.push_back(Ms([&] { bytes = config.SaveToStream(); })); // uncompressed
        inflate.push_back(Ms([&] { bytes = stream::Inflate(file); }));
        auto loaded = std::make_unique<TProgramConfig>(9);
        parse.push_back(Ms([&] { loaded->LoadFromStream(bytes); }));
        // Freeing is timed on its own, since the main comparison leaves it out.
        destroy.push_back(Ms([&] { loaded.reset(); }));
    }
    std::printf("build %.2f inflate %.2f parse %.2f free %.2f ms\n", Median(build), Median(inflate),
                Median(parse), Median(destroy));
    const double o = Median(ours), p = Median(peer);
    std::printf("stream %lld bytes, %d records, %d rounds; ours = build + compress + inflate + "
                "parse, peer = compress alone\n",
                (long long)reference.size(), kRecords, kRounds);
    std::printf("settings: ratio %.3f (goal 1.0) ours %.2f peer %.2f ms\n", kAllowance * p / o, o,
                p);
    return 0;
}
