#pragma once

#include "platform/HttpAbort.h"

#include <QByteArray>
#include <functional>

// Runs a transfer on a worker thread while the calling (main) thread keeps serving its
// events, so the desktop does not freeze. When the program begins to shut down meanwhile,
// the transfer is aborted. The transfer's exception, if any, is rethrown here.
QByteArray RunTransferServingEvents(const std::function<QByteArray(THttpAbort& abort)>& transfer);
