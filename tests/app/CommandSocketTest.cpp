/*
 * Tests the single-instance command channel: a TCommandServer listening on a local socket below
 * XDG_RUNTIME_DIR, and the client calls RunCommandOption, SendCommand and HandleCommandOption that
 * deliver one command line to it. The fixture points XDG_RUNTIME_DIR at a temporary folder and
 * registers the main hotkeys on a TKSHotkey over FakeKeyGrabs. Only the switch and enable handlers
 * are set, and each records the sender it is called with. Client calls run on a worker thread
 * through FromOtherThread while the test thread keeps serving with ServeUntil, so the blocking
 * client never holds up the thread the server lives on.
 */
#include "FakeKeyGrabs.h"
#include "ServeUntil.h"
#include "app/CommandClient.h"
#include "app/CommandServer.h"
#include "app/HotKey.h"
#include "app/MainHotkeys.h"

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Runs the client where `tollvane --command` would: blocking, outside the server's thread.
template <typename F> auto FromOtherThread(F call) {
    // Default-initialised so the function has a value to return even if the call throws nothing
    // back. The worker writes it by reference, and the read after wait() is ordered by the join.
    decltype(call()) result{};
    std::unique_ptr<QThread> thread(QThread::create([&] { result = call(); }));
    thread->start();
    // If ServeUntil gives up, the expectation fails, but wait() below still blocks until the
    // worker ends.
    EXPECT_TRUE(ServeUntil([&] { return thread->isFinished(); }));
    thread->wait();
    return result;
}

// lstat reports a symbolic link's own mode rather than its target's. The 07777 mask keeps only the
// permission, setuid, setgid and sticky bits. If lstat fails, the zeroed struct makes the result
// 0.
mode_t ModeOf(const QString& path) {
    struct stat info {};
    ::lstat(path.toLocal8Bit().constData(), &info);
    return info.st_mode & 07777;
}

// The main window's commands over a fake layer, each counting the calls and their senders.
class CommandSocket : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(runtime.isValid());
        // Saved so TearDown can put the caller's value back after each test.
        savedRuntime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
        TMainHotkeyHandlers handlers;
        handlers.SwitchProxyClick = [this](QObject* sender) { switched << sender; };
        handlers.EnableProxyClick = [this](QObject* sender) { enabled << sender; };
        // The hotkey names and keys come from AddMainHotkeys. Handlers other than these two stay
        // empty.
        AddMainHotkeys(hotkey, handlers);
    }
    void TearDown() override { qputenv("XDG_RUNTIME_DIR", savedRuntime); }

    QString Folder() const { return runtime.path() + "/tollvane"; }

    QTemporaryDir runtime;
    QByteArray savedRuntime;
    TKSHotkey hotkey{std::make_unique<FakeKeyGrabs>()};
    QList<QObject*> switched, enabled;
};

} // namespace

// The server must be listening before any client call, since without it the client reports that no
// copy is running.
TEST_F(CommandSocket, ACommandRunsItsHotkeyHandlerWithTheComponentAsSender) {
    TCommandServer server(&hotkey);
    ASSERT_TRUE(server.Listen());

    EXPECT_EQ(FromOtherThread([] { return RunCommandOption("switch"); }), 0);
    EXPECT_TRUE(ServeUntil([&] { return !switched.isEmpty(); }));
    EXPECT_EQ(switched, QList<QObject*>{&hotkey});

    // Mixed case and trailing blanks still name the enable command.
    EXPECT_EQ(FromOtherThread([] { return SendCommand("EnableProxy  "); }),
              TCommandResult::crDelivered);
    EXPECT_TRUE(ServeUntil([&] { return !enabled.isEmpty(); }));
    EXPECT_EQ(enabled, QList<QObject*>{&hotkey});

    // "exit" is not a hotkey command, and an empty line or a line holding a newline is rejected
    // with 2. The last two are called on the test thread without serving.
    EXPECT_EQ(FromOtherThread([] { return RunCommandOption("exit"); }), 2);
    EXPECT_EQ(RunCommandOption(""), 2);
    EXPECT_EQ(RunCommandOption("switch\nswitch"), 2);
    QCoreApplication::processEvents();
    // After events are processed, still only one switch has arrived, so none of the rejected lines
    // reached a handler.
    EXPECT_EQ(switched.size(), 1);
}

// nullopt means the arguments hold no command option at all. "--commander" is not taken for
// "--command". The value may follow as the next argument or after "=", in any case. An unknown
// value or a missing one gives 2.
TEST_F(CommandSocket, TheCommandOptionIsTakenFromTheArguments) {
    TCommandServer server(&hotkey);
    ASSERT_TRUE(server.Listen());
    const struct {
        std::vector<const char*> arguments;
        std::optional<int> exitCode;
    } cases[] = {{{"tv"}, std::nullopt},
                 {{"tv", "--commander", "switch"}, std::nullopt},
                 {{"tv", "--command", "switch"}, 0},
                 {{"tv", "--command=SWITCH"}, 0},
                 {{"tv", "--command", "reboot"}, 2},
                 {{"tv", "--command"}, 2}};
    for (const auto& c : cases) {
        std::vector<char*> argv;
        for (const char* argument : c.arguments)
            argv.push_back(const_cast<char*>(argument));
        EXPECT_EQ(
            FromOtherThread([&] { return HandleCommandOption(int(argv.size()), argv.data()); }),
            c.exitCode)
            << c.arguments.back();
    }
    // Exactly the two valid switch cases reach the handler.
    EXPECT_TRUE(ServeUntil([&] { return switched.size() == 2; }));
}

TEST_F(CommandSocket, WithoutARunningCopyTheCommandIsNotDelivered) {
    testing::internal::CaptureStderr();
    // With no server the client returns 1 and says so on stderr.
    EXPECT_EQ(RunCommandOption("switch"), 1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("no running copy"), std::string::npos);
    {
        TCommandServer server(&hotkey);
        ASSERT_TRUE(server.Listen());
        // Close removes the socket file, so a later client finds nothing to connect to.
        server.Close();
        EXPECT_FALSE(QFile::exists(CommandSocketPath(false)));
    }
    EXPECT_EQ(SendCommand("switch"), TCommandResult::crNoRunningCopy);
    EXPECT_TRUE(switched.isEmpty());
}

TEST_F(CommandSocket, OnlyOneCopyTakesCommandsAndASocketLeftBehindIsTakenOver) {
    TCommandServer first(&hotkey);
    ASSERT_TRUE(first.Listen());
    TKSHotkey other{std::make_unique<FakeKeyGrabs>()};
    TCommandServer second(&other);
    // A second server on the same path fails while the first listens, and commands keep going to
    // the first.
    EXPECT_FALSE(second.Listen());
    EXPECT_EQ(FromOtherThread([] { return SendCommand("switch"); }), TCommandResult::crDelivered);
    EXPECT_TRUE(ServeUntil([&] { return switched.size() == 1; }));
    first.Close();

    // A copy that was killed leaves its socket file with nobody listening.
    const QByteArray path = CommandSocketPath(false).toLocal8Bit();
    // Binding without listening and then closing leaves a socket file that refuses connections, as
    // a killed copy's file would.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Copies at most one byte less than sun_path, so the terminator from the zeroed address always
    // remains.
    std::strncpy(address.sun_path, path.constData(), sizeof(address.sun_path) - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ::close(fd);
    // Listen takes over a socket file nobody answers on.
    EXPECT_TRUE(second.Listen());
}

TEST_F(CommandSocket, TheSocketIsTheOwnersOnly) {
    // The folder is made beforehand with group and other access, to show Listen tightens it to
    // 0700 and creates the socket as 0600.
    ASSERT_TRUE(QDir().mkdir(Folder()));
    ASSERT_EQ(::chmod(Folder().toLocal8Bit().constData(), 0755), 0);
    TCommandServer server(&hotkey);
    ASSERT_TRUE(server.Listen());
    const QString socket = CommandSocketPath(false);
    EXPECT_EQ(socket, Folder() + "/command");
    EXPECT_EQ(ModeOf(Folder()), 0700u);
    EXPECT_EQ(ModeOf(socket), 0600u);

    // Switching to another user id needs root, so other runs end the test here.
    if (::getuid() != 0) return; // only root can try it as another user
    const pid_t child = ::fork();
    if (child == 0) {
        // The child exits with 2 if it cannot change its ids. It exits with 0 only when connect
        // fails with EACCES, and with 1 otherwise, including a successful connect. _exit skips the
        // test framework's exit handlers in the child.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray path = socket.toLocal8Bit();
        std::strncpy(address.sun_path, path.constData(), sizeof(address.sun_path) - 1);
        const bool refused =
            ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 &&
            errno == EACCES;
        ::_exit(refused ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child that died from a signal or exited with anything but 0 fails the test, and the raw
    // status is printed.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// The expected folder is a symbolic link to another temporary folder. Listen must refuse it and
// create nothing in the link's target.
TEST_F(CommandSocket, AFolderThatIsALinkIsNotUsed) {
    QTemporaryDir elsewhere;
    ASSERT_TRUE(QFile::link(elsewhere.path(), Folder()));
    TCommandServer server(&hotkey);
    EXPECT_FALSE(server.Listen());
    EXPECT_EQ(SendCommand("switch"), TCommandResult::crNoRunningCopy);
    EXPECT_TRUE(QDir(elsewhere.path()).isEmpty());
}

TEST_F(CommandSocket, AnOverlongLineIsDroppedAndTheServerGoesOn) {
    TCommandServer server(&hotkey);
    ASSERT_TRUE(server.Listen());
    QLocalSocket flood;
    flood.connectToServer(CommandSocketPath(false));
    ASSERT_TRUE(flood.waitForConnected(5000));
    // kCommandLineCap + 10 bytes with no newline. The server must drop this client and then accept
    // a normal command from a new one.
    flood.write(QByteArray(kCommandLineCap + 10, 's'));
    flood.flush();
    EXPECT_TRUE(ServeUntil([&] { return flood.state() == QLocalSocket::UnconnectedState; }));

    EXPECT_EQ(FromOtherThread([] { return SendCommand("switch"); }), TCommandResult::crDelivered);
    EXPECT_TRUE(ServeUntil([&] { return switched.size() == 1; }));
}
