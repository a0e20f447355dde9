/*
 * Converts the local wall clock into a day count with the time of day as the fraction, and
 * converts such a reading into seconds since 1970 at millisecond precision.
 */
#include "checker/UnixTime.h"

#include <QDateTime>

#include <cmath>

namespace {

constexpr double kUnixEpochDays = 25569; // 1970-01-01 counted from 1899-12-30
constexpr double kSecondsPerDay = 86400;
constexpr double kMsPerDay = 86400000;

} // namespace

double NowAsDateTime() {
    const QDateTime now = QDateTime::currentDateTime();
    // Adding the UTC offset turns the UTC-based epoch count into local wall-clock milliseconds.
    const double localMs = double(now.toMSecsSinceEpoch()) + now.offsetFromUtc() * 1000.0;
    return localMs / kMsPerDay + kUnixEpochDays;
}

long double DateTimeToUnixSeconds(double t) {
    // Whole seconds are rounded first. The leftover fraction of a day, which is negative when the
    // rounding went up, is then rounded to milliseconds and added. For example, t = 25569.5 gives
    // 43200 seconds with no remainder.
    const double seconds = std::round((t - kUnixEpochDays) * kSecondsPerDay);
    const double remainder = t - (seconds / kSecondsPerDay + kUnixEpochDays);
    return (long double)seconds + (long double)std::round(remainder * kMsPerDay) / 1000;
}
