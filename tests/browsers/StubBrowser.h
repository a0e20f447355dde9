#pragma once

// Copies of browser_stub under a browser's name, started and always ended by the test.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <memory>
#include <vector>

// Stubs live in folders of this name, so that no test takes them for the user's browsers.
inline const QString kStubFolder = QStringLiteral("tv-stub-browser-");

class TStubBrowsers {
public:
    // A copy of the stub named `name` in a folder of its own; its full path.
    QString Install(const QString& name) {
        auto dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/" + kStubFolder + "XXXXXX");
        const QString path = dir->filePath(name);
        QFile::copy(QStringLiteral(BROWSER_STUB), path);
        QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner);
        FDirs.push_back(std::move(dir));
        return path;
    }

    QProcess* Start(const QString& path, const QStringList& args = {}) {
        auto process = std::make_unique<QProcess>();
        process->start(path, args);
        if (!process->waitForStarted(5000) || !process->waitForReadyRead(5000)) return nullptr;
        FProcesses.push_back(std::move(process));
        return FProcesses.back().get();
    }

    ~TStubBrowsers() {
        for (auto& p : FProcesses) {
            p->kill();
            p->waitForFinished(5000);
        }
    }

private:
    std::vector<std::unique_ptr<QTemporaryDir>> FDirs;
    std::vector<std::unique_ptr<QProcess>> FProcesses;
};
