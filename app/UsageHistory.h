#pragma once

#include <QDateTime>
#include <QStringList>

// The usage history: one "ip=days" line per proxy address used, the time of first use as
// decimal days since 30 December 1899 in local time, written with "." as decimal separator.

double DateTimeToDays(const QDateTime& local);

// Adds a line for ip at `now` unless it has one already (the first use counts).
void RememberProxyUse(QStringList& history, const QString& ip, const QDateTime& now);

// True while ip's entry is younger than `hours` at `now`. An expired entry, and one whose
// time cannot be read, is removed and gives false. Always false when keepHistory is off.
bool IsInHistory(QStringList& history, bool keepHistory, int hours, const QString& ip,
                 const QDateTime& now);
