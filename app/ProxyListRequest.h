#pragma once

#include "platform/HttpClient.h"

#include <QList>
#include <QString>

class TProgramConfig;

// "yes" → "2", "no" → "1", anything else → "any"; exact comparisons.
QString YesNoToRequestCode(const QString& text);
// "anonymous or elite" → "23", "elite" → "3", "transparent" → "1", "anonymous" → "2",
// anything else → "any".
QString ProxyTypeToRequestCode(const QString& proxyType);
// The eleven fields of the proxy-list request, in the order the service expects.
QList<THttpFormField> ProxyListForm(const TProgramConfig& config);
