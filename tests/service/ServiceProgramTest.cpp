/*
 * Runs the built service program as a child process, the way a user starts it, and talks to it
 * over HTTP. The first test gives it a one-record proxy file, an announced version and a listen
 * address with port 0. It then takes the address the program prints on its first output line,
 * checks two replies, stops the process and checks the exit code and the log on standard error.
 * The second test checks that bad command lines end the process with exit code 2.
 */
#include "platform/HttpClient.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// The executable as users run it: its first line names the address it listens on.
TEST(ServiceProgram, ServesOnTheAddressItPrints) {
    QTemporaryDir dir;
    QFile file(dir.filePath("p.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("10.1.1.1:80|NL|Netherlands|5|e|y|y|50|1|80\n");
    file.close();
    QProcess service;
    // Port 0 leaves the choice of port to the system, so the test cannot know the address
    // beforehand and must read it from the first line the program prints.
    service.start(TVN_SERVICE_EXE, {"--proxies", file.fileName(), "--listen", "127.0.0.1:0",
                                    "--announce", "3.1.1|Update|http://127.0.0.1/u"});
    ASSERT_TRUE(service.waitForReadyRead(10000));
    const QByteArray line = service.readLine().trimmed();
    ASSERT_TRUE(line.startsWith("tvn-service: listening on http://127.0.0.1:")) << line.constData();
    const QString base = QString::fromUtf8(line.mid(line.indexOf("http://")));
    THttpClient client;
    EXPECT_EQ(client.Get(base + "/engine/index2.php?countryportlist="),
              "NL:Netherlands\r\n\r\n80:80\r\n");
    // The announced "3.1.1|Update|link" comes back with the version's dots turned into bars:
    // "3|1|1|Update|link".
    EXPECT_EQ(client.Get(base + "/engine/index2.php?version=&lang=english"),
              "3|1|1|Update|http://127.0.0.1/u");
    service.terminate();
    EXPECT_TRUE(service.waitForFinished(10000));
    // Exit code 0 after terminate means the program ends normally on that signal.
    EXPECT_EQ(service.exitCode(), 0);
    // One log line per request.
    EXPECT_EQ(service.readAllStandardError().count('\n'), 2);
}

TEST(ServiceProgram, RefusesBadArguments) {
    // Each list fails in its own way: a listen address that cannot be parsed, an announcement
    // without its bar-separated parts, and an unknown option.
    for (const QStringList& args : {QStringList{"--listen", "nowhere"},
                                    QStringList{"--announce", "soon"}, QStringList{"--what"}}) {
        QProcess service;
        service.start(TVN_SERVICE_EXE, args);
        ASSERT_TRUE(service.waitForFinished(10000));
        EXPECT_EQ(service.exitCode(), 2) << args.join(' ').toStdString();
    }
}
