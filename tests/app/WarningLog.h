#pragma once

#include "model/Warning.h"

#include <QStringList>

// Collects warnings instead of showing them.
struct WarningLog {
    QStringList messages;
    WarningLog() {
        SetWarningHandler([this](const QString& message, const QString&) { messages << message; });
    }
    ~WarningLog() { SetWarningHandler(nullptr); }
};
