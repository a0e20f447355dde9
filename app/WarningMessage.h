#pragma once

#include <QString>

// The program's warning window: a modal message with the address to read more at.
void ShowWarningWindow(const QString& message, const QString& link);
