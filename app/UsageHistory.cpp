#include "app/UsageHistory.h"

#include "platform/Exception.h"
#include "platform/Format.h"

namespace {

constexpr qint64 kMsPerDay = 24LL * 60 * 60 * 1000;
const QDate kDayZero(1899, 12, 30);

// Index of the first line named `name` (names compare without case), or -1.
qsizetype FindName(const QStringList& lines, const QString& name) {
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        const qsizetype eq = line.indexOf(u'=');
        if (eq == name.size() && line.startsWith(name, Qt::CaseInsensitive)) return i;
    }
    return -1;
}

} // namespace

double DateTimeToDays(const QDateTime& local) {
    return double(kDayZero.daysTo(local.date())) +
           double(local.time().msecsSinceStartOfDay()) / double(kMsPerDay);
}

void RememberProxyUse(QStringList& history, const QString& ip, const QDateTime& now) {
    if (FindName(history, ip) >= 0) return;
    history.append(ip + u'=' + fmt::General(DateTimeToDays(now), 15));
}

bool IsInHistory(QStringList& history, bool keepHistory, int hours, const QString& ip,
                 const QDateTime& now) {
    if (!keepHistory) return false;
    const qsizetype line = FindName(history, ip);
    if (line < 0) return false;
    const QString value = history[line].mid(ip.size() + 1);
    if (value.isEmpty()) return false;
    try {
        const long double end = fmt::ToFloat(value) + (long double)hours / 24;
        if (DateTimeToDays(now) < end) return true;
    } catch (const EConvertError&) {
        // A hand-edited time that cannot be read counts as expired rather than failing
        // every menu rebuild from now on.
    }
    history.removeAt(line);
    return false;
}
