/*
 * Adds fixed sample proxy records to a TProxyCollection: each row of a table becomes one record
 * through Fill, with its check results set from the row's tri-state columns. kDownloaded feeds
 * FillSampleDownloaded and kOwn feeds FillSampleOwn, so the two lists get different records.
 */
#include "SampleData.h"

#include "model/ProxyList.h"

namespace {

struct TSample {
    const char* country;
    const char* code;
    const char* ip;
    int port;
    TTriState alive, elite, anonymous, botnet, post, https;
    double speed; // bytes per second; -1 not measured
    double ping;  // seconds; -1 not measured
};

// One-letter aliases keep each table row readable on a single line.
constexpr TTriState U = tsUnknown, T = tsTrue, F = tsFalse;

const TSample kDownloaded[] = {
    {"Germany", "DE", "93.184.12.7", 8080, T, T, F, F, T, T, 182000, 0.42},
    {"United States", "US", "67.205.31.140", 3128, T, F, T, F, T, F, 96000, 0.87},
    {"Netherlands", "NL", "145.131.8.22", 80, F, U, U, U, U, U, -1, -1},
    {"Japan", "JP", "133.242.5.61", 8000, T, T, F, T, T, T, 41000, 1.35},
    {"Brazil", "BR", "177.54.144.9", 3128, T, F, F, F, F, T, 22000, 2.10},
    {"France", "FR", "51.158.68.133", 8811, U, U, U, U, U, U, -1, -1},
    {"Canada", "CA", "142.93.60.225", 8080, T, F, T, F, T, T, 130000, 0.55},
    {"Sweden", "SE", "46.246.93.44", 3128, F, U, U, U, U, U, -1, -1},
    {"India", "IN", "103.21.244.10", 80, T, T, F, F, T, F, 15000, 2.80},
};

const TSample kOwn[] = {
    {"Ukraine", "UA", "91.214.64.15", 3128, T, T, F, F, T, T, 75000, 0.71},
    {"Spain", "ES", "88.99.10.251", 8118, U, U, U, U, U, U, -1, -1},
    {"", "", "10.20.30.40", 8080, F, U, U, U, U, U, -1, -1},
};

void Fill(TProxyCollection& list, const TSample* samples, int count) {
    for (int i = 0; i < count; ++i) {
        const TSample& s = samples[i];
        TProxtData* r = list.Add(s.country, s.code, 0, s.ip, s.port);
        // Only rows with a known alive result count as tested; rows with U there are left as Add
        // created them.
        if (s.alive != U) r->SetTested(true);
        r->SetAlive(s.alive);
        r->SetElite(s.elite);
        r->SetAnonymous(s.anonymous);
        // Transparent is derived rather than stored: Brazil (elite F, anonymous F) gives T, the
        // United States (F, T) gives F and the Netherlands (elite U) gives U.
        r->SetTranparent(s.elite == F && s.anonymous == F ? T : s.elite == U ? U : F);
        r->SetBotnet(s.botnet);
        // The post column sets both HTTP GET and HTTP POST, just as the https column sets both
        // HTTPS calls below.
        r->SetHttpGet(s.post);
        r->SetHttpPost(s.post);
        r->SetHttpsGet(s.https);
        r->SetHttpsPost(s.https);
        r->SetSpeed(s.speed);
        r->SetPing(s.ping);
    }
}

} // namespace

void FillSampleDownloaded(TProxyCollection& list) {
    Fill(list, kDownloaded, int(std::size(kDownloaded)));
}

void FillSampleOwn(TProxyCollection& list) {
    Fill(list, kOwn, int(std::size(kOwn)));
}
