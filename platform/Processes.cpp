/*
 * Reads process facts directly from /proc: the stat file for state and parent, the exe link for
 * the executable, and comm as a fallback name. The signalling helpers first check that the /proc
 * entry belongs to this user, then poll HasEnded every 20 ms until it holds or the time runs out.
 */
#include "platform/Processes.h"

#include "platform/OSError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace processes {

namespace {

QString ProcFile(std::uint32_t pid, const char* name) {
    return QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(name));
}

QByteArray ReadProcFile(std::uint32_t pid, const char* name) {
    QFile file(ProcFile(pid, name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The link's target without the mark the kernel adds once the file was replaced.
QString ReadExeLink(std::uint32_t pid) {
    QString target = QFileInfo(ProcFile(pid, "exe")).symLinkTarget();
    // " (deleted)" is 10 characters long.
    if (target.endsWith(QLatin1String(" (deleted)"))) target.chop(10);
    return target;
}

// The fields of /proc/PID/stat after the command name, which may hold spaces and ")".
QList<QByteArray> StatFields(std::uint32_t pid) {
    const QByteArray stat = ReadProcFile(pid, "stat");
    // The last ')' is used because the command name may itself contain ')'. For "12 (a b) S 1
    // ...", mid(close + 2) skips ") " and gives ["S", "1", ...]: the state first, then the parent
    // ID.
    const qsizetype close = stat.lastIndexOf(')');
    return close < 0 ? QList<QByteArray>() : stat.mid(close + 2).split(' ');
}

} // namespace

std::vector<TEntry> Snapshot() {
    QDir proc(QStringLiteral("/proc"));
    if (!proc.exists()) throw EOSError(QStringLiteral("/proc cannot be read"));
    std::vector<TEntry> list;
    for (const QString& name : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool numeric = false;
        const std::uint32_t pid = name.toUInt(&numeric);
        // Entries such as "self" are not numbers and are skipped.
        if (!numeric) continue;
        const QList<QByteArray> fields = StatFields(pid);
        // A zombie has ended; only its parent has not yet noted it.
        if (fields.size() < 2 || fields[0] == "Z" || fields[0] == "X") continue;
        const QString exe = ExeFileName(pid);
        if (exe.isEmpty()) continue; // ended while we looked
        list.push_back({pid, fields[1].toUInt(), exe});
    }
    // The result is sorted by process ID in ascending order.
    std::sort(list.begin(), list.end(),
              [](const TEntry& a, const TEntry& b) { return a.processID < b.processID; });
    return list;
}

QString ExeFileName(std::uint32_t pid) {
    const QString link = ReadExeLink(pid);
    if (!link.isEmpty()) return QFileInfo(link).fileName().trimmed();
    // Used when the exe link cannot be read; an empty result means the process is gone.
    return QString::fromLocal8Bit(ReadProcFile(pid, "comm")).trimmed();
}

QString ExePath(std::uint32_t pid) {
    const QString link = ReadExeLink(pid);
    if (link.isEmpty()) {
        // errno is set so that the message from Last carries the system's permission-denied text.
        errno = EACCES;
        throw EOSError::Last(QStringLiteral("Cannot read the executable of process %1").arg(pid));
    }
    return link.trimmed();
}

bool ExeReadable(std::uint32_t pid) {
    return !ReadExeLink(pid).isEmpty();
}

bool OwnedByCurrentUser(std::uint32_t pid) {
    struct stat info {};
    // The owner of the /proc/PID folder is compared with the real user ID.
    if (::stat(ProcFile(pid, "").toLocal8Bit().constData(), &info) != 0) return false;
    return info.st_uid == ::getuid();
}

bool HasEnded(std::uint32_t pid) {
    const QList<QByteArray> fields = StatFields(pid);
    // An unreadable stat file gives no fields, which counts as ended.
    return fields.isEmpty() || fields[0] == "Z" || fields[0] == "X";
}

bool WaitEnded(std::uint32_t pid, int timeoutMs) {
    // Time is counted in 20 ms sleeps, not by the clock. A timeout of 100 checks at 0, 20, …, 100
    // (six checks), and a timeout of 0 checks once.
    for (int waited = 0;; waited += 20) {
        if (HasEnded(pid)) return true;
        if (waited >= timeoutMs) return false;
        QThread::msleep(20);
    }
}

bool AskToEnd(std::uint32_t pid, int timeoutMs) {
    // Ownership is checked before any signal is sent.
    if (!OwnedByCurrentUser(pid) || ::kill(pid_t(pid), SIGTERM) != 0) return false;
    return WaitEnded(pid, timeoutMs);
}

bool EndGently(std::uint32_t pid, int graceMs) {
    if (!OwnedByCurrentUser(pid) || ::kill(pid_t(pid), SIGTERM) != 0) return false;
    if (WaitEnded(pid, graceMs)) return true;
    ::kill(pid_t(pid), SIGKILL);
    return WaitEnded(pid, 2000);
}

bool StartDetached(const QString& path) {
    return QProcess::startDetached(path, {});
}

} // namespace processes
