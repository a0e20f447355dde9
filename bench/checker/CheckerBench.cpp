// One alive-test job: checker_bench PROXY_FILE ALIVE_URL TYPE_URL WORKERS. PROXY_FILE holds
// "127.0.0.1:PORT" lines. Prints "seconds S alive A peak_kib K" (peak resident memory of the
// whole process, which is the job's).
#include "checker/ProxyTest.h"
#include "model/ProxyList.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <sys/resource.h>

#include <cstdio>

// Loads the proxies, starts one dead-or-alive job and runs the event loop until the job ends. It
// then reports the time, the number alive and the peak memory.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 5) {
        std::fprintf(stderr, "usage: checker_bench PROXY_FILE ALIVE_URL TYPE_URL WORKERS\n");
        return 2;
    }
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::ReadOnly)) return 2;
    TProxyCollection records;
    TKSProxyTest engine;
    // Each line with a colon becomes a record added to the engine. Lines without one are skipped,
    // such as the empty one after the last newline.
    for (const QByteArray& line : file.readAll().split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon < 0) continue;
        TProxtData* record = records.Add();
        record->SetIP(QString::fromLatin1(line.left(colon)));
        record->SetPort(line.mid(colon + 1).trimmed().toInt());
        engine.AddProxyServer(record);
    }
    engine.AddHttpSiteUrl(QString::fromLocal8Bit(argv[2]), QStringLiteral("alive-word"));
    engine.AddTypeSiteUrl(QString::fromLocal8Bit(argv[3]));
    // Quitting here is what lets exec() below return once the job is over.
    engine.SetOnJobEnd([](QObject*) { QCoreApplication::quit(); });

    QElapsedTimer clock;
    clock.start();
    engine.CheckProxyServer({ttDeadOrAlive}, 10000, 10000, std::uint8_t(std::atoi(argv[4])));
    QCoreApplication::exec();
    const double seconds = double(clock.nsecsElapsed()) / 1e9;

    int alive = 0;
    for (int i = 0; i < records.Count(); ++i)
        alive += records.Items(i)->Alive() == tsTrue;
    rusage usage{};
    // ru_maxrss is the process's peak resident size, in kilobytes on Linux.
    getrusage(RUSAGE_SELF, &usage);
    std::printf("seconds %.4f alive %d peak_kib %ld\n", seconds, alive, usage.ru_maxrss);
    // The exit status is 0 only when every record tested alive, and 1 otherwise.
    return alive == records.Count() ? 0 : 1;
}
