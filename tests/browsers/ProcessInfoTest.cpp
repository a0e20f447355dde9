/*
 * Exercises the process listing and the process-ending helpers against stub browsers started
 * through TStubBrowsers, and against a child forked by the test itself. TProxyManager counts
 * running copies by a case-insensitive fragment of the name, while TProcessInfoLite's list finds a
 * process only by its whole name and describes it. Other tests cover how the list refreshes: on
 * first use, through its before and after handlers, and on its timer while active. The rest cover
 * how an item ends a process, first with a request and then by force, and that zombies are left
 * out.
 */
#include "StubBrowser.h"
#include "browsers/ProcessInfoLite.h"
#include "browsers/ProxyManager.h"
#include "platform/Processes.h"
#include "support/BrowserSandbox.h"

#include <QCoreApplication>
#include <QStandardPaths>
#include <QThread>
#include <QUuid>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// QProcess reports the id as a 64-bit signed value; process items use 32-bit unsigned ids, so both
// sides are cast before they are compared.
std::uint32_t Pid(QProcess* p) {
    return std::uint32_t(p->processId());
}

} // namespace

TEST(ProcessInfo, CountsCopiesByAFragmentOfTheName) {
    TStubBrowsers stubs;
    // The random suffix keeps the name apart from copies left by other runs, so the counts below
    // see only the two stubs started here.
    const QString unique = QUuid::createUuid().toString(QUuid::Id128).left(8);
    const QString path = stubs.Install("tvstub" + unique);
    ASSERT_TRUE(stubs.Start(path));
    ASSERT_TRUE(stubs.Start(path));
    EXPECT_EQ(TProxyManager::ProgramRunningAmount("tvstub" + unique), 2);
    // Matching ignores case and needs only part of the name: "STUB" plus the upper-cased suffix
    // lies inside "tvstub" plus the lower-case suffix.
    EXPECT_EQ(TProxyManager::ProgramRunningAmount("STUB" + unique.toUpper()), 2); // a fragment
    // Adding ".exe" makes a string longer than the running name, so it is no fragment of it and
    // nothing is counted.
    EXPECT_EQ(TProxyManager::ProgramRunningAmount("tvstub" + unique + ".exe"), 0);
    EXPECT_TRUE(TProxyManager::ProgramIsRunning("STUB" + unique));
    EXPECT_FALSE(TProxyManager::ProgramIsRunning("nothing-runs-" + unique));
}

TEST(ProcessInfo, ListFindsByWholeNameInAnyCaseAndDescribesTheProcess) {
    // A real Firefox would also answer FindByName("FIREFOX"), and the lookup could return it
    // instead of the stub.
    if (TBrowserSandbox::ForeignBrowserRunning()) GTEST_SKIP() << "a browser of the user runs";
    TStubBrowsers stubs;
    const QString path = stubs.Install("firefox");
    QProcess* browser = stubs.Start(path);
    ASSERT_TRUE(browser);

    TProcessInfoLite info;
    info.SetActive(true);
    EXPECT_TRUE(info.Active());
    EXPECT_GT(info.RunningProcesses()->Count(), 0);
    // Unlike ProgramRunningAmount, FindByName needs the whole name: the prefix "firefo" finds
    // nothing, while "FIREFOX" in another case does.
    EXPECT_EQ(info.RunningProcesses()->FindByName("firefo"), nullptr);
    TProcessItemLite* item = info.RunningProcesses()->FindByName("FIREFOX");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->ProcessID(), Pid(browser));
    // The stub is started directly by this test process through QProcess, so the test is its
    // parent.
    EXPECT_EQ(item->ParentProcessID(), std::uint32_t(::getpid()));
    EXPECT_EQ(item->ExeFile(), "firefox");
    EXPECT_EQ(item->FullPath(), path);
    EXPECT_TRUE(item->IsAccessible());
    EXPECT_FALSE(item->Is64Bits());
    EXPECT_EQ(info.RunningProcesses()->FindByID(Pid(browser)), item);

    ASSERT_NE(info.CurrentProcess(), nullptr);
    EXPECT_EQ(info.CurrentProcess()->ProcessID(), std::uint32_t(::getpid()));
    // UpdateList replaces the list, and CurrentProcess must still answer afterwards rather than
    // point into the list it discarded.
    info.UpdateList(); // the cached current process does not outlive the old list
    EXPECT_EQ(info.CurrentProcess()->ProcessID(), std::uint32_t(::getpid()));
}

TEST(ProcessInfo, CancelledRefreshKeepsTheOldList) {
    TProcessInfoLite info;
    int after = 0;
    info.OnAfterUpdateList = [&](TProcessInfoLite*) { ++after; };
    // Count on a list that was never refreshed refreshes it first, and that runs OnAfterUpdateList
    // exactly once.
    EXPECT_GT(info.RunningProcesses()->Count(), 0); // a never-refreshed list refreshes first
    EXPECT_EQ(after, 1);
    const QDateTime last = info.RunningProcesses()->LastUpdate();
    info.OnBeforeUpdateList = [](TProcessInfoLite*, bool& cancel) { cancel = true; };
    // When the before handler sets cancel, the refresh stops before the list changes: the after
    // handler does not run and LastUpdate keeps its old time.
    info.UpdateList();
    EXPECT_EQ(after, 1);
    EXPECT_EQ(info.RunningProcesses()->LastUpdate(), last);
}

TEST(ProcessInfo, EndsGentlyAndKillsOnlyWhatIgnoresTheRequest) {
    TStubBrowsers stubs;
    const QString path = stubs.Install("opera");
    QProcess* polite = stubs.Start(path);
    // "--ignore-term" makes this copy of the stub stay alive when asked to end.
    QProcess* stubborn = stubs.Start(path, {"--ignore-term"});
    ASSERT_TRUE(polite && stubborn);
    // The items are built straight from a name and a pid, with no list refresh, and act on that
    // pid alone.
    const TProcessItemLite politeItem("opera", 0, Pid(polite));
    const TProcessItemLite stubbornItem("opera", 0, Pid(stubborn));

    EXPECT_TRUE(politeItem.CloseProcess());
    EXPECT_TRUE(polite->waitForFinished(5000));
    // NormalExit shows that the stub exited on its own after the request and was not killed.
    EXPECT_EQ(polite->exitStatus(), QProcess::NormalExit); // ended by its own hand

    EXPECT_FALSE(stubbornItem.CloseProcess()); // still there after a second
    // Ending by force kills the process with a signal, and QProcess reports that as CrashExit.
    EXPECT_TRUE(stubbornItem.TerminateProcess());
    EXPECT_TRUE(stubborn->waitForFinished(5000));
    EXPECT_EQ(stubborn->exitStatus(), QProcess::CrashExit);
}

// Run as root, the test starts a stub as "nobody": root could end it, but it is no process
// of the current user.
TEST(ProcessInfo, NeverEndsAnotherUsersProcess) {
    if (::getuid() != 0 || QStandardPaths::findExecutable("setpriv").isEmpty())
        GTEST_SKIP() << "needs root and setpriv to start a process of another user";
    TStubBrowsers stubs;
    const QString path = stubs.Install("firefox");
    QFile::setPermissions(QFileInfo(path).path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                              QFileDevice::ReadOther | QFileDevice::ExeOther);
    // The folder and the stub must be readable and runnable by others, or user 65534 could not
    // start the stub at all.
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ReadOther |
                                    QFileDevice::ExeOther);
    // setpriv runs the stub as uid and gid 65534 with no supplementary groups, so the process
    // belongs to a user other than root.
    QProcess* other =
        stubs.Start("setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups", path});
    ASSERT_TRUE(other);
    const TProcessItemLite item("firefox", 0, Pid(other));
    EXPECT_FALSE(item.CloseProcess());
    EXPECT_FALSE(item.TerminateProcess());
    EXPECT_EQ(other->state(), QProcess::Running);
}

TEST(ProcessInfo, ActiveListRefreshesOnItsTimer) {
    TProcessInfoLite info;
    EXPECT_FALSE(info.Active());
    // The default interval is 1000 ms; 10 ms lets three refreshes arrive within a short wait.
    EXPECT_EQ(info.UpdateInterval(), 1000u);
    info.SetUpdateInterval(10);
    int refreshes = 0;
    info.OnAfterUpdateList = [&](TProcessInfoLite*) { ++refreshes; };
    info.SetActive(true);
    EXPECT_EQ(refreshes, 1); // at once
    // The timer fires only while events are processed; the loop gives up after 1000 rounds of 10
    // ms, about ten seconds.
    for (int i = 0; i < 1000 && refreshes < 3; ++i) {
        QThread::msleep(10);
        QCoreApplication::processEvents();
    }
    EXPECT_GE(refreshes, 3);
    info.SetActive(false);
    EXPECT_FALSE(info.Active());
}

// An ended child that its parent has not yet waited for is no running process: it must not
// count as a copy of the program nor be found as a browser.
TEST(ProcessInfo, ZombiesAreNotListed) {
    const pid_t child = ::fork();
    // The child exits at once, and the parent does not reap it until the end of the test, so it
    // stays a zombie meanwhile.
    if (child == 0) ::_exit(0);
    ASSERT_GT(child, 0);
    // WaitEnded has to count the zombie as ended, or this would time out after 5000 ms.
    ASSERT_TRUE(processes::WaitEnded(std::uint32_t(child), 5000));
    TProcessCollection list;
    list.UpdateProcesses();
    EXPECT_EQ(list.FindByID(std::uint32_t(child)), nullptr);
    // The test process itself must be found, so the missing child cannot be explained by an empty
    // list.
    EXPECT_NE(list.FindByID(std::uint32_t(::getpid())), nullptr);
    ::waitpid(child, nullptr, 0);
}
