#pragma once

// The local wall clock as days since 1899-12-30 with the time of day as the fraction.
double NowAsDateTime();

// Seconds since 1970-01-01 00:00 of such a reading, to the millisecond. The local time is
// not turned into UTC: the type script's clock offset absorbs the difference.
long double DateTimeToUnixSeconds(double t);
