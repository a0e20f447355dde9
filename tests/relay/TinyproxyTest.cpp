/*
 * Runs the relay against a real tinyproxy process that acts as the gateway or as the local proxy
 * with Basic authentication. The Tinyproxy helper probes for a free loopback port, writes a config
 * into a temporary folder, spawns the binary in the foreground and polls until it accepts
 * connections. It makes up to three attempts, so a port taken between the probe and the spawn, or
 * a start that fails, gets another try. Tests are skipped when neither searched path holds an
 * executable tinyproxy.
 */
#include "RelayTestBase.h"

#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// The process environment, handed to posix_spawn so that tinyproxy inherits it.
extern char** environ;

using namespace std::chrono_literals;

namespace {

// Returns the first of the two fixed paths this process may execute, or null. SetUp checks for
// null before any test spawns the binary.
const char* TinyproxyPath() {
    for (const char* path : {"/usr/bin/tinyproxy", "/usr/sbin/tinyproxy"})
        if (access(path, X_OK) == 0) return path;
    return nullptr;
}

// Lets the system pick a port for a throwaway listener, then releases it. The port is only likely,
// not certain, to be free still when tinyproxy binds it.
int FreePort() {
    fixture::Listener probe([](fixture::Socket&) {});
    const int port = probe.Start();
    probe.Stop();
    return port;
}

// A tinyproxy of its own on a free loopback port, configured in a temporary folder.
class Tinyproxy {
public:
    // Stopping on destruction ends the child even when a test stops early on a failed assertion.
    ~Tinyproxy() { Stop(); }

    // Returns the port, or 0 when it did not come up.
    int Start(const QByteArray& extraConfig) {
        // The loop ends after the first attempt that comes up, because FPort is then non-zero. An
        // attempt that never listens is stopped before the next port is tried.
        for (int attempt = 0; attempt < 3 && FPort == 0; ++attempt) {
            const int port = FreePort();
            const QString config = FDir.filePath("tinyproxy.conf");
            QFile file(config);
            // A config that cannot be written ends the start at once, without another attempt.
            if (!file.open(QIODevice::WriteOnly)) return 0;
            // Listening and access are limited to loopback, and the log goes into the temporary
            // folder. The test's own lines, such as a BasicAuth user, are appended after the fixed
            // ones and must end in a newline.
            file.write("Port " + QByteArray::number(port) +
                       "\nListen 127.0.0.1\nAllow 127.0.0.1\n" + "LogFile \"" +
                       FDir.filePath("tinyproxy.log").toUtf8() + "\"\nLogLevel Info\n" +
                       "MaxClients 64\nTimeout 30\n" + extraConfig);
            file.close();
            const QByteArray path = config.toUtf8();
            // -d keeps tinyproxy in the foreground, so the spawned pid is the proxy itself and
            // SIGTERM and waitpid reach it. argv points into path, which lives until after the
            // spawn.
            char* argv[] = {const_cast<char*>(TinyproxyPath()), const_cast<char*>("-d"),
                            const_cast<char*>("-c"), const_cast<char*>(path.constData()), nullptr};
            if (posix_spawn(&FPid, argv[0], nullptr, nullptr, argv, environ) != 0) return 0;
            if (WaitListening(port))
                FPort = port;
            else
                Stop();
        }
        return FPort;
    }

    // Terminates and reaps the child. An FPid of 0 means no child is running, so calling Stop
    // again does nothing.
    void Stop() {
        if (FPid <= 0) return;
        kill(FPid, SIGTERM);
        waitpid(FPid, nullptr, 0);
        FPid = 0;
    }

private:
    // Polls up to 100 times at 30 ms, about three seconds in all. A child that has already exited
    // is reaped and its pid cleared, so Stop sends no signal to it.
    bool WaitListening(int port) {
        for (int i = 0; i < 100; ++i) {
            if (fixture::Socket::Connect(port).Valid()) return true;
            if (waitpid(FPid, nullptr, WNOHANG) == FPid) {
                FPid = 0;
                return false;
            }
            std::this_thread::sleep_for(30ms);
        }
        return false;
    }

    QTemporaryDir FDir;
    pid_t FPid = 0;
    int FPort = 0;
};

// The test is skipped before the base setup runs, so no origin is started when tinyproxy is
// missing.
class TinyproxyTest : public RelayTest {
protected:
    void SetUp() override {
        if (!TinyproxyPath()) GTEST_SKIP() << "tinyproxy is not installed";
        RelayTest::SetUp();
    }

    Tinyproxy tinyproxy;
};

// Two separate browser connections pass with the right credentials. Then the relay restarts with a
// wrong password, tinyproxy's refusal reaches the browser, and the origin still counts only the
// first two requests.
TEST_F(TinyproxyTest, AsGatewayWithBasicAuth) {
    const int port = tinyproxy.Start("BasicAuth gw secret\n");
    ASSERT_NE(port, 0);
    relay.GatewayHosts() = QStringList{"."};
    relay.SetGatewayProxy(QStringLiteral("127.0.0.1:%1").arg(port));
    relay.SetGatewayProxyUserPass("gw:secret");
    StartRelay();
    auto browser = Browser();
    EXPECT_TRUE(Exchange(browser, Get(OriginAuthority(), "/a")).endsWith("origin GET /a HTTP/1.1"));
    auto again = Browser();
    EXPECT_TRUE(Exchange(again, Get(OriginAuthority(), "/b")).endsWith("origin GET /b HTTP/1.1"));

    // The relay is stopped before its credentials change and started again, so the new value is
    // used.
    relay.SetActive(false);
    relay.SetGatewayProxyUserPass("gw:wrong");
    StartRelay();
    auto refused = Browser();
    // This tinyproxy refuses with 401 rather than 407; either way the reply reaches the browser.
    const QByteArray refusal = Exchange(refused, Get(OriginAuthority()));
    EXPECT_TRUE(refusal.startsWith("HTTP/1.0 401") || refusal.startsWith("HTTP/1.0 407"))
        << refusal.constData();
    EXPECT_EQ(origin.Requests().size(), 2);
}

// With "." as the gateway list the dotless origin host does not match, so the request takes the
// local route through tinyproxy, and the debug text names that host.
TEST_F(TinyproxyTest, AsLocalProxyForTheLocalRoute) {
    const int port = tinyproxy.Start("BasicAuth me pw\n");
    ASSERT_NE(port, 0);
    relay.GatewayHosts() = QStringList{"."};
    relay.SetLocalProxy(QStringLiteral("127.0.0.1:%1").arg(port));
    relay.SetLocalProxyUserPass("me:pw");
    StartRelay();
    auto browser = Browser();
    EXPECT_TRUE(Exchange(browser, Get(DotlessOriginAuthority(), "/local"))
                    .endsWith("origin GET /local HTTP/1.1"));
    EXPECT_TRUE(Debug().contains("REQUEST WILL BE TUNNELED VIA LOCAL PROXY SERVER (2130706433)"));
}

// A dotted host goes to the gateway through a tunnel the relay asks tinyproxy for, and the gateway
// receives the request line in absolute form.
TEST_F(TinyproxyTest, AsLocalProxyTunnellingToTheGateway) {
    const int port = tinyproxy.Start("BasicAuth me pw\n");
    ASSERT_NE(port, 0);
    UseGateway();
    relay.SetLocalProxy(QStringLiteral("127.0.0.1:%1").arg(port));
    relay.SetLocalProxyUserPass("me:pw");
    StartRelay();
    auto browser = Browser();
    EXPECT_TRUE(Exchange(browser, Get(OriginAuthority(), "/t")).endsWith("origin GET /t HTTP/1.1"));
    EXPECT_TRUE(
        gateway.Heads().value(0).startsWith("GET http://" + OriginAuthority() + "/t HTTP/1.1\r\n"));

    // When the tunnel is refused, the relay passes tinyproxy's reply to the browser all in lower
    // case and then closes the connection.
    relay.SetActive(false);
    relay.SetLocalProxyUserPass("me:wrong");
    StartRelay();
    auto refused = Browser();
    ASSERT_TRUE(refused.Send(Get(OriginAuthority())));
    QByteArray received;
    EXPECT_TRUE(ClosedWithout(refused, &received));
    EXPECT_TRUE(received.startsWith("http/1.0 401 ") || received.startsWith("http/1.0 407 "))
        << received.constData();
    EXPECT_EQ(received, AsciiLower(received));
}

} // namespace
