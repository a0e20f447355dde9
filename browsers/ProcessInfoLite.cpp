/*
 * Wraps the platform's process snapshot in owned item objects and refreshes that list on a Qt
 * timer. TProcessInfoLite owns one TProcessCollection, whose UpdateProcesses rebuilds every item
 * from a fresh snapshot. Timer ticks and SetActive(true) both go through UpdateList, where a
 * handler may cancel the refresh. Per-process queries and signals pass the process ID to the
 * platform layer.
 */
#include "browsers/ProcessInfoLite.h"

#include "platform/Processes.h"

#include <QTimer>
#include <unistd.h>

namespace {
constexpr int kTerminateGraceMs = 5000;
constexpr int kCloseWaitMs = 1000;
} // namespace

// ---- TProcessItemLite

TProcessItemLite::TProcessItemLite(QString exeFile, std::uint32_t parentProcessID,
                                   std::uint32_t processID)
    : FExeFile(exeFile.trimmed()), FParentProcessID(parentProcessID), FProcessID(processID) {}

QString TProcessItemLite::FullPath() const {
    return processes::ExePath(FProcessID);
}

bool TProcessItemLite::IsAccessible() const {
    return processes::ExeReadable(FProcessID);
}

bool TProcessItemLite::TerminateProcess() const {
    return processes::EndGently(FProcessID, kTerminateGraceMs);
}

bool TProcessItemLite::CloseProcess() const {
    return processes::AskToEnd(FProcessID, kCloseWaitMs);
}

// ---- TProcessCollection

void TProcessCollection::UpdateProcesses() {
    // The snapshot is taken before the old items are cleared, so a failing snapshot leaves the
    // previous list in place. The time is stamped on both paths before the error goes on.
    try {
        std::vector<processes::TEntry> entries = processes::Snapshot();
        FItems.clear();
        for (const processes::TEntry& e : entries)
            FItems.push_back(
                std::make_unique<TProcessItemLite>(e.exeFile, e.parentProcessID, e.processID));
    } catch (...) {
        FLastUpdate = QDateTime::currentDateTime();
        throw;
    }
    FLastUpdate = QDateTime::currentDateTime();
}

TProcessItemLite* TProcessCollection::FindByID(std::uint32_t id) const {
    for (const auto& item : FItems)
        if (item->ProcessID() == id) return item.get();
    return nullptr;
}

TProcessItemLite* TProcessCollection::FindByName(const QString& name) const {
    for (const auto& item : FItems)
        if (item->ExeFile().compare(name, Qt::CaseInsensitive) == 0) return item.get();
    return nullptr;
}

// ---- TProcessInfoLite

TProcessInfoLite::TProcessInfoLite(QObject* owner)
    : QObject(owner), FRunningProcesses(std::make_unique<TProcessCollection>()),
      FTimer(new QTimer(this)) {
    // One second until SetUpdateInterval changes it.
    FTimer->setInterval(1000);
    // An exception must not cross the event loop; the next tick tries again.
    connect(FTimer, &QTimer::timeout, this, [this] {
        try {
            UpdateList();
        } catch (...) {
        }
    });
}

TProcessInfoLite::~TProcessInfoLite() = default;

bool TProcessInfoLite::Active() const {
    return FTimer->isActive();
}

void TProcessInfoLite::SetActive(bool value) {
    if (value) {
        FTimer->start();
        // Refreshes at once rather than a full interval later; unlike the timer path, an error
        // here reaches the caller.
        UpdateList();
    } else {
        FTimer->stop();
    }
}

std::uint32_t TProcessInfoLite::UpdateInterval() const {
    return std::uint32_t(FTimer->interval());
}

void TProcessInfoLite::SetUpdateInterval(std::uint32_t ms) {
    if (ms != UpdateInterval()) FTimer->setInterval(int(ms));
}

// The cached current process lives in the list; a refresh replaces the list's items.
void TProcessInfoLite::UpdateList() {
    bool cancel = false;
    if (OnBeforeUpdateList) OnBeforeUpdateList(this, cancel);
    if (cancel) return;
    // The cached pointer points into the items the refresh destroys, so it must be cleared first;
    // a cancelled refresh keeps both.
    FCurrentProcess = nullptr;
    FRunningProcesses->UpdateProcesses();
    if (OnAfterUpdateList) OnAfterUpdateList(this);
}

TProcessCollection* TProcessInfoLite::RunningProcesses() {
    // An empty list is taken as never refreshed, so the first call fills it; while no processes
    // are seen, each call refreshes again.
    if (FRunningProcesses->Count() == 0) UpdateList();
    return FRunningProcesses.get();
}

TProcessItemLite* TProcessInfoLite::CurrentProcess() {
    // Looked up by this program's own ID and kept until the next refresh; when the snapshot lacks
    // it, it stays null and is searched for again on each call.
    if (!FCurrentProcess) FCurrentProcess = RunningProcesses()->FindByID(std::uint32_t(::getpid()));
    return FCurrentProcess;
}
