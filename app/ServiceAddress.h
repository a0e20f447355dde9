#pragma once

#include <QString>

// Where the proxy-list service lives. The base address (scheme, host and port) comes from the
// environment variable TOLLVANE_SERVICE_URL when it is set (set to nothing: no service), else
// from the build; empty means no service: then the program contacts no host by itself.
QString ServiceBaseUrl();
bool ServiceConfigured();
// The base address followed by pathAndQuery ("/engine/index2.php?proxylist=").
QString ServiceUrl(const QString& pathAndQuery);
// The two copies of the proxy-type script; the second from TOLLVANE_TYPE_URL2 when set.
QString TypeScriptUrl();
QString TypeScriptUrl2();
// Pages opened in the user's browser; empty without a service.
QString FaqUrl();
QString HomePageUrl();
