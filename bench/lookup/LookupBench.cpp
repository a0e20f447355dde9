// One million address-to-country lookups: ours against libmaxminddb on the mmdb build of
// the same data set. Usage: lookup_bench MMDB_FILE [ROUNDS]
// Last line: "lookup: ratio R (goal 1.000) ours X peer Y ns/lookup" with R = peer / ours.
#include "country/CountryDatabase.h"

#include <maxminddb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
// The number of addresses per round; the per-lookup times below are divided by it.
constexpr int kLookups = 1000000;

// For even counts this takes the upper middle: of 4 values, the one at index 2.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The peer's answer as a two-letter code, or "" when it has none.
std::string PeerCode(MMDB_s& mmdb, const std::string& ip) {
    int gaiError = 0, mmdbError = 0;
    MMDB_lookup_result_s r = MMDB_lookup_string(&mmdb, ip.c_str(), &gaiError, &mmdbError);
    // An address parse error, a database error or no entry for the address gives "".
    if (gaiError || mmdbError != MMDB_SUCCESS || !r.found_entry) return {};
    MMDB_entry_data_s data;
    // Only a present UTF-8 string counts. Its bytes are not null-terminated, hence the explicit
    // size at the return.
    if (MMDB_get_value(&r.entry, &data, "country_code", nullptr) != MMDB_SUCCESS ||
        !data.has_data || data.type != MMDB_DATA_TYPE_UTF8_STRING)
        return {};
    return std::string(data.utf8_string, data.data_size);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s MMDB_FILE [ROUNDS]\n", argv[0]);
        return 2;
    }
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    MMDB_s mmdb;
    if (MMDB_open(argv[1], MMDB_MODE_MMAP, &mmdb) != MMDB_SUCCESS) {
        std::fprintf(stderr, "lookup: cannot open %s\n", argv[1]);
        return 1;
    }
    TCountryDatabase db;
    db.LoadDatabase(QString());

    // The same addresses, as each side takes them: text.
    std::mt19937 rng(42);
    std::vector<QString> ours;
    std::vector<std::string> peer;
    ours.reserve(kLookups);
    peer.reserve(kLookups);
    for (int i = 0; i < kLookups; ++i) {
        // v lies in [0x01000000, 0xE0000000), so the first octet runs from 1 to 223.
        const std::uint32_t v = 0x01000000u + rng() % (0xE0000000u - 0x01000000u);
        const std::string ip = std::to_string(v >> 24) + '.' + std::to_string((v >> 16) & 255) +
                               '.' + std::to_string((v >> 8) & 255) + '.' + std::to_string(v & 255);
        peer.push_back(ip);
        ours.push_back(QString::fromStdString(ip));
    }

    // Every 100th address, 10,000 in all, is checked for the same code from both sides before any
    // timing. Two empty answers also count as agreeing.
    int agree = 0, compared = 0;
    for (int i = 0; i < kLookups; i += 100, ++compared)
        agree += db.GetCountryByIp(ours[size_t(i)]).code.toStdString() ==
                 PeerCode(mmdb, peer[size_t(i)]);

    auto runOurs = [&] {
        const auto t0 = Clock::now();
        size_t sum = 0;
        for (const QString& ip : ours)
            sum += size_t(db.GetCountryByIp(ip).code.size());
        const auto t1 = Clock::now();
        // The test on sum keeps the lookups' results in use; the newline is printed only if the
        // sum happens to be 1.
        if (sum == 1) std::puts("");
        return std::chrono::duration<double, std::nano>(t1 - t0).count() / kLookups;
    };
    auto runPeer = [&] {
        const auto t0 = Clock::now();
        size_t sum = 0;
        for (const std::string& ip : peer) {
            int gaiError = 0, mmdbError = 0;
            MMDB_lookup_result_s r = MMDB_lookup_string(&mmdb, ip.c_str(), &gaiError, &mmdbError);
            if (!gaiError && mmdbError == MMDB_SUCCESS && r.found_entry) {
                MMDB_entry_data_s data;
                // Unlike PeerCode, this counts the size of any value found, whatever its type.
                if (MMDB_get_value(&r.entry, &data, "country_code", nullptr) == MMDB_SUCCESS &&
                    data.has_data)
                    sum += data.data_size;
            }
        }
        const auto t1 = Clock::now();
        if (sum == 1) std::puts("");
        return std::chrono::duration<double, std::nano>(t1 - t0).count() / kLookups;
    };

    std::vector<double> o, p;
    for (int r = 0; r < rounds; ++r) {
        // Even rounds run ours first and odd rounds run the peer first, so neither side always
        // follows the other.
        if (r % 2 == 0) {
            o.push_back(runOurs());
            p.push_back(runPeer());
        } else {
            p.push_back(runPeer());
            o.push_back(runOurs());
        }
    }
    // The database is closed only after all rounds, since runPeer reads from the mapped file.
    MMDB_close(&mmdb);
    std::printf("lookup: answers agree on %.1f%% of sampled addresses\n", 100.0 * agree / compared);
    const double om = Median(o), pm = Median(p);
    // A ratio above 1 means our lookups took less time per address: peer 200 ns against ours 100
    // ns gives 2.000.
    std::printf("lookup: ratio %.3f (goal 1.000) ours %.1f peer %.1f ns/lookup\n", pm / om, om, pm);
    return 0;
}
