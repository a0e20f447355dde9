// sample-config: a settings file whose two proxy lists hold made-up proxies with real
// country codes, so the tray menu shows flags and rating bars. With "active" the first
// downloaded proxy is the active one and proxying is on.
#include "app/MainFormCode.h"
#include "settings/ProgramConfig.h"

#include <QRandomGenerator>
#include <QStringList>
#include <cstdio>

namespace {

// A real country code and its name, so the tray can show a flag for each proxy.
struct TSampleCountry {
    const char* code;
    const char* name;
};

constexpr TSampleCountry kCountries[] = {
    {"DE", "Germany"},        {"US", "United States"}, {"FR", "France"}, {"NL", "Netherlands"},
    {"GB", "United Kingdom"}, {"BR", "Brazil"},        {"JP", "Japan"},  {"CA", "Canada"},
    {"SE", "Sweden"},         {"PL", "Poland"},        {"IN", "India"},  {"IT", "Italy"},
};
// The proxy ports are drawn at random from these.
constexpr int kPorts[] = {80, 3128, 8080, 8000, 1080, 8888};

// The random numbers are drawn in a fixed order for each proxy: country, four octets, rating,
// port. Changing that order changes every generated list.
void AddProxies(TProxyCollection& list, int count, QRandomGenerator& random) {
    for (int i = 0; i < count; ++i) {
        const TSampleCountry& c = kCountries[random.bounded(int(std::size(kCountries)))];
        const QString ip = QStringLiteral("%1.%2.%3.%4")
                               .arg(random.bounded(1, 224))
                               .arg(random.bounded(256))
                               .arg(random.bounded(256))
                               .arg(random.bounded(1, 255));
        // bounded(21) * 0.25 gives a rating from 0 to 5 in quarter steps.
        list.Add(QString::fromLatin1(c.name), QString::fromLatin1(c.code),
                 random.bounded(21) * 0.25, ip, kPorts[random.bounded(int(std::size(kPorts)))]);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fputs("usage: sample-config FILE USER DOWNLOADED [active]\n", stderr);
        return 2;
    }
    // One seeded generator fills the user list first and then the downloaded list. Changing USER's
    // count therefore also changes which downloaded proxies come out.
    QRandomGenerator random(20261212);
    TProgramConfig config;
    config.SetLanguage(QStringLiteral("english"));
    // atoi turns a non-numeric count into 0, which leaves that list empty.
    AddProxies(*config.ProxyListUser(), std::atoi(argv[2]), random);
    AddProxies(*config.ProxyList(), std::atoi(argv[3]), random);
    const bool active = argc > 4 && QByteArray(argv[4]) == "active";
    // With "active" and an empty downloaded list, no active proxy is set, yet proxying is still
    // turned on.
    if (active && config.ProxyList()->Count() > 0) {
        const TProxtData* first = config.ProxyList()->Items(0);
        // The active server is stored as "IP:port" of the first downloaded entry.
        config.SetActiveProxyServer(first->IP() + u':' + QString::number(first->Port()));
    }
    config.SetEnabled(active);
    config.SaveToFile(QString::fromLocal8Bit(argv[1]), TMainForm::kSettingsKey);
    return 0;
}
