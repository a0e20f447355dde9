#pragma once

#include "platform/Exception.h"

// A system call failed; the message carries the system's own text for errno.
class EOSError : public Exception {
public:
    using Exception::Exception;
    // From the current errno.
    static EOSError Last(const QString& what);
};
