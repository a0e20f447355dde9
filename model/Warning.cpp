/*
 * Keeps one process-wide warning handler and passes model warnings to it, logging them through
 * qWarning while no handler is set.
 */
#include "model/Warning.h"

#include <QDebug>

namespace {
TWarningHandler& Handler() {
    static TWarningHandler handler;
    return handler;
}
} // namespace

void SetWarningHandler(TWarningHandler handler) {
    Handler() = std::move(handler);
}

void ShowModelWarning(const QString& message, const QString& link) {
    if (Handler())
        Handler()(message, link);
    else
        qWarning().noquote() << message << link;
}
