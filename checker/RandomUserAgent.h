#pragma once

#include <QString>

// A browser-like identity, a new one for each proxy, so test sites see ordinary visitors:
// "Mozilla/M.0 (P W L; rv:1.d.d.d)" from fixed tables of platforms, systems and languages.
QString RandomUserAgent();
