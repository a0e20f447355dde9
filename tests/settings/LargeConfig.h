#pragma once

// A settings file of the size a long-running user ends up with: thousands of checked
// proxies. Two variants that differ in size and content, so that a save from one to the
// other rewrites the whole file.

#include "settings/ProgramConfig.h"

#include <QString>

// The same language on every system, so that both processes build the same bytes.
inline constexpr int kEnglish = 9;

inline void FillLargeConfig(TProgramConfig& config, int variant) {
    const int count = variant == 0 ? 4000 : 4600;
    config.SetCustomURL(QStringLiteral("http://lists.example/v%1.txt").arg(variant));
    for (int i = 0; i < count; ++i) {
        TProxtData* p = config.ProxyList()->Add(
            QStringLiteral("Country %1").arg(i % 97), QStringLiteral("C%1").arg(i % 53),
            0.25 * (i % 21), QStringLiteral("10.%1.%2.%3").arg(variant).arg(i / 250).arg(i % 250),
            1024 + i);
        p->SetAlive(tsTrue);
        p->SetElite(i % 2 ? tsTrue : tsFalse);
        p->SetSpeed(1000.0L + i * 7);
        p->SetPing(0.01L * (i % 300));
        p->SetTested(true);
    }
    for (int i = 0; i < 300; ++i)
        config.ProxyListUser()->Add(QString(), QString(), 1,
                                    QStringLiteral("192.168.%1.%2").arg(variant).arg(i), 8080);
}
