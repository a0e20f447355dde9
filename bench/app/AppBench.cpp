// Start-up of the whole program with 10,000 proxies in its settings, to the tray icon shown
// and the menu ready, against a bare Qt program that only shows a QSystemTrayIcon with a
// QMenu of 10,000 entries; then the resident memory of each after start-up, and how many
// timer events the program handles while idle with proxying off.
//   app_bench CONFIG      driver: runs both as child processes, alternating, and reports
//   app_bench --ours DIR  the program's main window on DIR/config.cfg (one child)
//   app_bench --peer N    the bare program with N menu entries (one child)
// Children print "ready" once the loop runs, then "idle-timers N" after three idle seconds.

#include "app/MainFormCode.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QProcess>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTimer>
#include <QUuid>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kEntries = 10000;
constexpr int kRounds = 5;
constexpr int kIdleMs = 3000;
constexpr double kStartGoal = 0.5;
constexpr double kMemoryGoal = 1 / 1.5;

// Counts timer events while the program sits idle.
class TTimerCounter : public QObject {
public:
    int Count = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Timer) ++Count;
        return false;
    }
};

void ReportWhenIdle(QApplication& app) {
    std::printf("ready\n");
    std::fflush(stdout);
    auto* counter = new TTimerCounter;
    app.installEventFilter(counter);
    QTimer::singleShot(kIdleMs, [counter] {
        // The one-shot that reports is itself a timer event.
        std::printf("idle-timers %d\n", counter->Count - 1);
        std::fflush(stdout);
    });
}

int RunOurs(QApplication& app, const QString& folder) {
    // The driver runs under the same name; only another copy of this child would count.
    TMainForm::SetSingleCopyName(QUuid::createUuid().toString(QUuid::Id128));
    TMainForm form(folder);
    QTimer::singleShot(0, [&app] { ReportWhenIdle(app); });
    return app.exec();
}

int RunPeer(QApplication& app, int entries) {
    QMenu menu;
    for (int i = 0; i < entries; ++i)
        menu.addAction(
            QStringLiteral("10.%1.%2.%3:8080").arg(i >> 16).arg((i >> 8) & 255).arg(i & 255));
    QSystemTrayIcon tray(
        QIcon(QStringLiteral(":/qt-project.org/styles/commonstyle/images/networkdrive-16.png")));
    tray.setContextMenu(&menu);
    tray.show();
    QTimer::singleShot(0, [&app] { ReportWhenIdle(app); });
    return app.exec();
}

long ResidentKb(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

struct TSample {
    double startMs = 0;
    long rssKb = 0;
    int idleTimers = 0;
};

// Waits for a line starting with `word` on the child's output; its rest, or "" on time-out.
QByteArray WaitForLine(QProcess& child, const QByteArray& word, QByteArray& buffer) {
    for (int i = 0; i < 600; ++i) {
        qsizetype at = buffer.indexOf(word);
        qsizetype end = at < 0 ? -1 : buffer.indexOf('\n', at);
        if (end >= 0) return buffer.mid(at + word.size(), end - at - word.size()).trimmed() + ' ';
        child.waitForReadyRead(100);
        buffer += child.readAllStandardOutput();
    }
    return {};
}

TSample RunChild(const QStringList& args, const QProcessEnvironment& env) {
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer clock;
    clock.start();
    child.start(QCoreApplication::applicationFilePath(), args);
    QByteArray out;
    TSample sample;
    if (WaitForLine(child, "ready", out).isEmpty())
        std::fprintf(stderr, "app: a child never got ready\n");
    sample.startMs = double(clock.nsecsElapsed()) / 1e6;
    sample.idleTimers = WaitForLine(child, "idle-timers", out).trimmed().toInt();
    sample.rssKb = ResidentKb(child.processId());
    child.terminate();
    if (!child.waitForFinished(15000)) child.kill();
    return sample;
}

template <class F> double Median(std::vector<TSample> samples, F field) {
    std::vector<double> values;
    for (const TSample& s : samples)
        values.push_back(double(field(s)));
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// A home, settings folder and GSettings backend of its own: the program hands the browsers
// over at start-up, and must never touch the user's.
QProcessEnvironment ChildEnvironment(const QString& root) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString home = root + QStringLiteral("/home");
    QDir().mkpath(home + QStringLiteral("/.config"));
    QDir().mkpath(root + QStringLiteral("/run"));
    QFile::setPermissions(root + QStringLiteral("/run"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root + QStringLiteral("/run"));
    env.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("memory"));
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    env.remove(QStringLiteral("XDG_CURRENT_DESKTOP"));
    return env;
}

int Drive(const QString& config) {
    QTemporaryDir root;
    QFile::copy(config, root.filePath(QStringLiteral("config.cfg")));
    const QProcessEnvironment env = ChildEnvironment(root.path());
    const QStringList ours = {QStringLiteral("--ours"), root.path()};
    const QStringList peer = {QStringLiteral("--peer"), QString::number(kEntries)};
    std::vector<TSample> oursSamples, peerSamples;
    for (int round = 0; round < kRounds; ++round) {
        oursSamples.push_back(RunChild(ours, env));
        peerSamples.push_back(RunChild(peer, env));
    }
    const auto start = [](const TSample& s) { return s.startMs; };
    const auto rss = [](const TSample& s) { return s.rssKb; };
    const auto timers = [](const TSample& s) { return s.idleTimers; };
    std::printf("app-idle: %.0f timer events in %d s with proxying off (bare program %.0f)\n",
                Median(oursSamples, timers), kIdleMs / 1000, Median(peerSamples, timers));
    const double oursRss = Median(oursSamples, rss) / 1024,
                 peerRss = Median(peerSamples, rss) / 1024;
    std::printf("app-rss: ratio %.2f (goal %.2f) ours %.1f peer %.1f MiB\n", peerRss / oursRss,
                kMemoryGoal, oursRss, peerRss);
    const double oursMs = Median(oursSamples, start), peerMs = Median(peerSamples, start);
    std::printf("app: ratio %.2f (goal %.2f) ours %.1f peer %.1f ms\n", peerMs / oursMs, kStartGoal,
                oursMs, peerMs);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2) {
        QCoreApplication core(argc, argv);
        return Drive(QString::fromLocal8Bit(argv[1]));
    }
    if (argc != 3) {
        std::fputs("usage: app_bench CONFIG | --ours DIR | --peer N\n", stderr);
        return 2;
    }
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    if (QByteArray(argv[1]) == "--ours") return RunOurs(app, QString::fromLocal8Bit(argv[2]));
    return RunPeer(app, QByteArray(argv[2]).toInt());
}
