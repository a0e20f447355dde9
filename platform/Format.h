#pragma once

#include <QChar>
#include <QString>

// Number <-> text conversions of the whole program: "." is always the decimal separator,
// the thousands separator is the user's (taken from the session locale at start-up).
namespace fmt {

QChar ThousandSeparator();
void SetThousandSeparator(QChar separator);
// Reads the user's separator from the session locale.
void UseSessionThousandSeparator();

// General number format: up to `precision` significant digits, no trailing zeros,
// scientific form ("1E-5", "1E20") only where the plain form would need more digits.
QString General(long double value, int precision = 15);

// A count of hundredths as text with two decimals and thousands grouping.
QString GroupedHundredths(long long hundredths);

// Strict conversions; they raise EConvertError with the platform's wording.
int ToInt(const QString& text);
long double ToFloat(const QString& text);

} // namespace fmt
