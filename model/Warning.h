#pragma once

#include <QString>
#include <functional>

// How the model tells the user of a failure that is no exception (a service's error reply).
// The application points this at its warning window; until then messages go to the log.
using TWarningHandler = std::function<void(const QString& message, const QString& link)>;

void SetWarningHandler(TWarningHandler handler);
void ShowModelWarning(const QString& message, const QString& link);
