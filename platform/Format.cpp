/*
 * Number formatting and parsing that ignore the process's LC_NUMERIC: General prints through
 * snprintf under the C locale, GroupedHundredths formats fixed-point amounts with a shared, atomic
 * thousand separator, and ToInt and ToFloat parse text or raise EConvertError.
 */
#include "platform/Format.h"

#include "platform/Exception.h"

#include <QLocale>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <locale.h>

namespace fmt {

namespace {
std::atomic<char16_t> gThousandSeparator{u','};

// The C library's number formatting follows LC_NUMERIC; ours never does.
locale_t CLocale() {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return c;
}

// Switches only the calling thread to the C locale for its lifetime, then restores that thread's
// previous locale.
class CNumericScope {
public:
    CNumericScope() : FOld(uselocale(CLocale())) {}
    ~CNumericScope() { uselocale(FOld); }

private:
    locale_t FOld;
};
} // namespace

QChar ThousandSeparator() {
    return QChar(gThousandSeparator.load());
}

void SetThousandSeparator(QChar separator) {
    gThousandSeparator = separator.unicode();
}

void UseSessionThousandSeparator() {
    const QString group = QLocale::system().groupSeparator();
    SetThousandSeparator(group.isEmpty() ? QChar(u',') : group.at(0));
}

QString General(long double value, int precision) {
    if (std::isnan(value)) return QStringLiteral("NAN");
    if (std::isinf(value)) return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    char buf[64];
    CNumericScope scope;
    std::snprintf(buf, sizeof buf, "%.*Lg", precision, value);
    QString text = QString::fromLatin1(buf);
    const qsizetype e = text.indexOf(u'e');
    if (e < 0) return text;
    // "1e-05" -> "1E-5", "1e+20" -> "1E20"
    QString mantissa = text.left(e);
    const int exponent = text.mid(e + 1).toInt();
    return mantissa + u'E' + QString::number(exponent);
}

QString GroupedHundredths(long long hundredths) {
    const bool negative = hundredths < 0;
    // Negating in unsigned arithmetic keeps the most negative long long from overflowing.
    const unsigned long long magnitude = negative ? 0ULL - hundredths : hundredths;
    QString whole = QString::number(magnitude / 100);
    const QChar sep = ThousandSeparator();
    // Separators go in from the right every three digits; e.g. 1234567 hundredths gives whole
    // 12345, then 12,345, frac 67, result 12,345.67.
    for (qsizetype i = whole.size() - 3; i > 0; i -= 3)
        whole.insert(i, sep);
    const QString frac = QStringLiteral("%1").arg(magnitude % 100, 2, 10, QChar(u'0'));
    return (negative ? QStringLiteral("-") : QString()) + whole + u'.' + frac;
}

int ToInt(const QString& text) {
    qsizetype start = 0;
    // Skips leading spaces and control characters but stops at NUL; any trailing whitespace later
    // makes the text invalid.
    while (start < text.size() && text.at(start) <= u' ' && text.at(start) != u'\0')
        ++start;
    const QString t = text.mid(start);
    bool ok = !t.isEmpty() && !t.back().isSpace();
    int value = 0;
    // A leading $ or 0x selects hexadecimal, e.g. "$1F" gives 31; a failed parse raises below.
    if (t.startsWith(u'$'))
        value = ok ? t.mid(1).toInt(&ok, 16) : 0;
    else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        value = ok ? t.mid(2).toInt(&ok, 16) : 0;
    else
        value = ok ? t.toInt(&ok, 10) : 0;
    if (!ok) throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return value;
}

long double ToFloat(const QString& text) {
    const QByteArray bytes = text.trimmed().toLatin1();
    char* end = nullptr;
    long double value = 0;
    // Parsed under the C locale, so only a dot is a decimal point; empty text, trailing
    // characters, any comma, NaN or infinity all raise.
    if (!bytes.isEmpty()) value = strtold_l(bytes.constData(), &end, CLocale());
    if (bytes.isEmpty() || end != bytes.constData() + bytes.size() || bytes.contains(',') ||
        std::isnan(value) || std::isinf(value))
        throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    return value;
}

} // namespace fmt
