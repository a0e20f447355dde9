#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QTimer;

// One running process as the last refresh saw it.
class TProcessItemLite {
public:
    TProcessItemLite(QString exeFile, std::uint32_t parentProcessID, std::uint32_t processID);

    const QString& ExeFile() const { return FExeFile; }
    std::uint32_t ParentProcessID() const { return FParentProcessID; }
    std::uint32_t ProcessID() const { return FProcessID; }

    // Raises EOSError when the executable cannot be read (gone, or another user's).
    QString FullPath() const;
    bool IsAccessible() const;
    // Whether a 32-bit build would see a native 64-bit process: never, in a native build.
    bool Is64Bits() const { return false; }

    // Ends the process as a desktop would: SIGTERM, up to 5 s, then SIGKILL. False for a
    // process of another user or one that cannot be signalled.
    bool TerminateProcess() const;
    // Asks the process to end and waits up to 1000 ms; true when it ended.
    bool CloseProcess() const;

    QString ToString() const { return FExeFile; }

private:
    QString FExeFile;
    std::uint32_t FParentProcessID;
    std::uint32_t FProcessID;
};

// The owned list of processes of the last refresh.
class TProcessCollection {
public:
    void UpdateProcesses(); // raises EOSError when /proc cannot be read
    TProcessItemLite* FindByID(std::uint32_t id) const;
    // The first process whose executable name equals name, ignoring case.
    TProcessItemLite* FindByName(const QString& name) const;

    int Count() const { return int(FItems.size()); }
    TProcessItemLite* Items(int index) const { return FItems.at(index).get(); }
    QDateTime LastUpdate() const { return FLastUpdate; }

    auto begin() const { return FItems.begin(); }
    auto end() const { return FItems.end(); }

private:
    std::vector<std::unique_ptr<TProcessItemLite>> FItems;
    QDateTime FLastUpdate;
};

// Keeps a list of the running processes, refreshed on a timer of the main thread.
class TProcessInfoLite : public QObject {
    Q_OBJECT
public:
    using TBeforeUpdate = std::function<void(TProcessInfoLite* sender, bool& cancel)>;
    using TAfterUpdate = std::function<void(TProcessInfoLite* sender)>;

    explicit TProcessInfoLite(QObject* owner = nullptr);
    ~TProcessInfoLite() override;

    bool Active() const;
    void SetActive(bool value);
    std::uint32_t UpdateInterval() const;
    void SetUpdateInterval(std::uint32_t ms);

    void UpdateList();
    TProcessCollection* RunningProcesses();
    TProcessItemLite* CurrentProcess();

    TBeforeUpdate OnBeforeUpdateList;
    TAfterUpdate OnAfterUpdateList;

private:
    TProcessItemLite* FCurrentProcess = nullptr;
    std::unique_ptr<TProcessCollection> FRunningProcesses;
    QTimer* FTimer;
};
