#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>

#include "support/FileBytes.h"
#include "support/WaitFor.h"

inline QByteArray ReadAll(const QString& file) {
    return ReadFileBytes(file);
}

inline void WriteAll(const QString& file, const QByteArray& bytes) {
    ASSERT_TRUE(WriteFileBytes(file, bytes));
}

// The real program, copied into a folder of its own so that its settings go there. It takes
// commands on a socket in that folder, never on the user's.
struct ProgramCopy {
    QTemporaryDir dir;
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();

    ProgramCopy() {
        env.insert("QT_QPA_PLATFORM", "offscreen");
        QDir().mkpath(File("run"));
        QFile::setPermissions(File("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        env.insert("XDG_RUNTIME_DIR", File("run"));
    }

    QString File(const char* name) const { return dir.filePath(name); }

    void Start() {
        const QString exe = dir.filePath("tollvane");
        // A second start runs the same copy again.
        if (!QFile::exists(exe)) {
            ASSERT_TRUE(QFile::copy(TOLLVANE_EXE, exe));
        }
        program.setProcessEnvironment(env);
        program.start(exe, {});
        ASSERT_TRUE(program.waitForStarted(10000));
    }

    // `tollvane --command NAME` against this copy; its exit code.
    int Command(const char* name) {
        QProcess client;
        client.setProcessEnvironment(env);
        client.start(TOLLVANE_EXE, {"--command", name});
        return client.waitForFinished(10000) ? client.exitCode() : -1;
    }

    // A termination request ends it in order: it exits by itself with code 0.
    void TerminateInOrder() {
        program.terminate();
        ASSERT_TRUE(program.waitForFinished(10000));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0);
    }
};
