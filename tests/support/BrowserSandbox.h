#pragma once

// A test process's own desktop: HOME and the XDG folders point into a temporary folder and
// GSettings uses a private backend, so that no test ever reads or changes the user's own
// proxy setting, browser files or program backup. Set up in main(), before anything asks
// for a path or opens GSettings.

#include "platform/Processes.h"

#include <QDir>
#include <QTemporaryDir>
#include <cstdlib>
#include <gtest/gtest.h>

class TBrowserSandbox {
public:
    // backend: "memory" (this process only) or "keyfile" (a file the programs it starts share).
    explicit TBrowserSandbox(const char* backend = "memory") {
        const QByteArray home = QDir(FDir.path()).filePath(QStringLiteral("home")).toLocal8Bit();
        QDir().mkpath(QString::fromLocal8Bit(home + "/.config"));
        QDir().mkpath(QString::fromLocal8Bit(home + "/.local/share"));
        setenv("HOME", home.constData(), 1);
        setenv("XDG_CONFIG_HOME", (home + "/.config").constData(), 1);
        setenv("XDG_DATA_HOME", (home + "/.local/share").constData(), 1);
        setenv("GSETTINGS_BACKEND", backend, 1);
        unsetenv("XDG_CURRENT_DESKTOP");
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
        // Whatever service the build names, the program under test asks none by itself;
        // tests that want one point it at their own on 127.0.0.1.
        setenv("TOLLVANE_SERVICE_URL", "", 1);
    }

    QString Home() const { return QDir(FDir.path()).filePath(QStringLiteral("home")); }
    QString Config() const { return Home() + QStringLiteral("/.config"); }

    // A browser of the user's own that a hand-over would end: tests that end browsers skip
    // then, since a test never ends a process it did not start. The tests' stand-in
    // browsers run from folders named "tv-stub-browser-*".
    static bool ForeignBrowserRunning() {
        for (const processes::TEntry& e : processes::Snapshot())
            for (const char* name : {"firefox", "firefox-esr", "opera"})
                if (e.exeFile.compare(QLatin1String(name), Qt::CaseInsensitive) == 0 &&
                    !IsStub(e.processID) && !processes::HasEnded(e.processID))
                    return true;
        return false;
    }

private:
    static bool IsStub(std::uint32_t pid) {
        try {
            return processes::ExePath(pid).contains(QLatin1String("/tv-stub-browser-"));
        } catch (...) {
            return false;
        }
    }

public:
private:
    QTemporaryDir FDir;
};

// For test programs whose every test may hand the browsers over.
class TSkipWhenForeignBrowser : public ::testing::Environment {
public:
    void SetUp() override {
        if (TBrowserSandbox::ForeignBrowserRunning())
            GTEST_SKIP() << "a browser of the user runs; these tests would end it";
    }
};
