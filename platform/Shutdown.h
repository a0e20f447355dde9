#pragma once

#include <functional>

// Set while the program is ending. Waits that keep the event loop running give up then, so
// an Exit chosen during such a wait is not held up by it.
void SetShutdownBegun(bool begun);
bool ShutdownBegun();

// Serves the event loop of the calling (main) thread until done() holds or, when
// stopOnShutdown, the shutdown has begun. True when done() held.
bool WaitServingEvents(const std::function<bool()>& done, bool stopOnShutdown);
