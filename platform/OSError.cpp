/*
 * Builds an EOSError whose message is "what: " followed by the system's text for errno.
 */
#include "platform/OSError.h"

#include <cerrno>
#include <cstring>

EOSError EOSError::Last(const QString& what) {
    // errno is copied first, before building the message can change it.
    const int code = errno;
    return EOSError(
        QStringLiteral("%1: %2").arg(what, QString::fromLocal8Bit(std::strerror(code))));
}
