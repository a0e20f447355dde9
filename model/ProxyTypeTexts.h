#pragma once

#include <QString>

// The interface-language words for the three anonymity types. English until the
// language file supplies the user's language.
struct TProxyTypeTexts {
    QString sTransparent = QStringLiteral("Transparent");
    QString sAnonymous = QStringLiteral("Anonymous");
    QString sElite = QStringLiteral("Elite");
};

const TProxyTypeTexts& ProxyTypeTexts();
void SetProxyTypeTexts(const TProxyTypeTexts& texts);
