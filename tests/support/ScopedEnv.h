#pragma once

#include <QByteArray>
#include <QtGlobal>

// Sets an environment variable for one scope; the old value (or its absence) comes back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const QByteArray& value)
        : FName(name), FHad(qEnvironmentVariableIsSet(name)), FOld(qgetenv(name)) {
        qputenv(name, value);
    }
    ~ScopedEnv() { FHad ? qputenv(FName, FOld) : qunsetenv(FName); }

private:
    const char* FName;
    bool FHad;
    QByteArray FOld;
};
