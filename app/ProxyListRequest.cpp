/*
 * Translates the filter settings into the form fields of the VIP proxy-list request, mapping the
 * settings' words to the service's codes and numbers to decimal text.
 */
#include "app/ProxyListRequest.h"

#include "app/Language.h"
#include "settings/ProgramConfig.h"

QString YesNoToRequestCode(const QString& text) {
    // Only the exact lower-case words map: "Yes" gives "any".
    if (text == QLatin1String("yes")) return QStringLiteral("2");
    if (text == QLatin1String("no")) return QStringLiteral("1");
    return QStringLiteral("any");
}

QString ProxyTypeToRequestCode(const QString& proxyType) {
    // Unknown or empty types fall back to "any", as in the yes/no mapping.
    if (proxyType == QLatin1String("anonymous or elite")) return QStringLiteral("23");
    if (proxyType == QLatin1String("elite")) return QStringLiteral("3");
    if (proxyType == QLatin1String("transparent")) return QStringLiteral("1");
    if (proxyType == QLatin1String("anonymous")) return QStringLiteral("2");
    return QStringLiteral("any");
}

QList<THttpFormField> ProxyListForm(const TProgramConfig& config) {
    QString language;
    // The language setting is translated before it is sent; country and port are lower-cased, and
    // each value goes out as UTF-8 or decimal bytes.
    TranslateLangugae(config.Language(), language);
    const auto text = [](const QString& value) { return value.toUtf8(); };
    const auto number = [](int value) { return QByteArray::number(value); };
    return {
        {"lang", text(language)},
        {"cc", text(config.Country().toLower())},
        {"ssl", text(YesNoToRequestCode(config.SupportSSL()))},
        {"speed", number(config.MiniSpeed())},
        {"port", text(config.Port().toLower())},
        {"ping", number(config.MaxPing())},
        {"type", text(ProxyTypeToRequestCode(config.ProxyType()))},
        {"post", text(YesNoToRequestCode(config.SupportPostGet()))},
        {"uptime", number(config.MiniUptime())},
        {"uptimeinhours", number(config.MiniUptimeHr())},
        {"interval", number(config.TimeInteval())},
    };
}
