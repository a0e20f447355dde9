// The tvn-config tool, run as a user would.

#include "StreamBytes.h"
#include "settings/ProgramConfig.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The exit code and both output streams of one run of the tool.
struct TRun {
    int exitCode;
    QString out;
    QString err;
};

// LC_ALL=C keeps the tool's output the same whatever the test machine's locale is. Both streams
// are decoded as UTF-8.
TRun RunTool(const QStringList& args) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(TVN_CONFIG_PATH), args);
    EXPECT_TRUE(p.waitForFinished(30000));
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// Each test gets a fresh temporary folder. Path names a file inside it.
class ConfigTool : public ::testing::Test {
protected:
    QString Path(const char* name) const { return FDir.filePath(QString::fromLatin1(name)); }
    QTemporaryDir FDir;
};

// The file written must inflate to exactly the stream a fresh TProgramConfig(0) saves.
TEST_F(ConfigTool, DefaultsWritesWhatTheProgramWould) {
    const QString path = Path("config.cfg");
    const TRun run = RunTool({QStringLiteral("defaults"), path});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(stream::Inflate(file.readAll()), TProgramConfig(0).SaveToStream());
}

// Builds a config with one tested record, a banned list holding a quote and an empty string, and
// one filter value, then dumps it. The dump gives one line per property in stored order. Lists are
// shown as a record count with one line per record. Texts are quoted with inner quotes escaped.
// Rank 0.1 is printed with enough digits to show its exact double value.
TEST_F(ConfigTool, DumpPrintsEveryStoredPropertyInOrder) {
    TProgramConfig config(9);
    TProxtData* r = config.ProxyList()->Add(QStringLiteral("Österreich"), QStringLiteral("AT"), 0.1,
                                            QStringLiteral("1.2.3.4"), 8080);
    r->SetAlive(tsTrue);
    r->SetTested(true);
    config.SetBanedProxy({QStringLiteral("a\"b"), QString()});
    config.ProxyFilter()->SetMaxPing(15);
    const QString path = Path("config.cfg");
    config.SaveToFile(path, 0);

    const TRun run = RunTool({QStringLiteral("dump"), path});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // SkipEmptyParts drops the empty piece after the final newline, so lines.last() is the last
    // property.
    const QStringList lines = run.out.split(u'\n', Qt::SkipEmptyParts);
    const QStringList head = {
        QStringLiteral("Enabled = True"),
        QStringLiteral("ProxyList.NoDuplicates = True"),
        QStringLiteral("ProxyList = 1 record"),
        QStringLiteral("ProxyList[0] = {Country = \"Österreich\", CountryCode = \"AT\", "
                       "Rank = 0.100000000000000006, IP = \"1.2.3.4\", Port = 8080, "
                       "Alive = tsTrue, Tranparent = tsUnknown, Anonymous = tsUnknown, "
                       "Elite = tsUnknown, Botnet = tsUnknown, HttpGet = tsUnknown, "
                       "HttpPost = tsUnknown, HttpsGet = tsUnknown, HttpsPost = tsUnknown, "
                       "Speed = -1, Ping = -1, Tested = True}"),
        QStringLiteral("ProxyListUser.NoDuplicates = True"),
        QStringLiteral("ProxyListUser = 0 records"),
        QStringLiteral("Language = \"english\""),
    };
    EXPECT_EQ(lines.mid(0, head.size()), head);
    EXPECT_TRUE(lines.contains(QStringLiteral("SortOption = stRating")));
    EXPECT_TRUE(lines.contains(QStringLiteral("MiniSpeed = 10")));
    EXPECT_TRUE(lines.contains(QStringLiteral("BanedProxy.Strings = [\"a\\\"b\", \"\"]")));
    EXPECT_TRUE(lines.contains(QStringLiteral("ProxyFilter.MaxPing = 15")));
    EXPECT_EQ(lines.last(), QStringLiteral("GroupBoxSettingsState = False"));
}

// A bad stream exits with code 1 and an empty standard output. Its message is the reader's text
// after a "tvn-config: " prefix. A missing file also exits with 1. An unknown command exits with
// 2.
TEST_F(ConfigTool, DumpFailsWithTheReadersText) {
    const QString path = Path("bad.cfg");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The compression is valid, but the stream inside has the wrong signature, so the failure
        // comes from the reader.
        file.write(stream::Compress("TPF1"));
    }
    const TRun bad = RunTool({QStringLiteral("dump"), path});
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_TRUE(bad.out.isEmpty());
    EXPECT_EQ(bad.err, QStringLiteral("tvn-config: Invalid stream format\n"));

    const TRun missing = RunTool({QStringLiteral("dump"), Path("none.cfg")});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.err.startsWith(QStringLiteral("tvn-config: Cannot open file")));

    EXPECT_EQ(RunTool({QStringLiteral("frobnicate")}).exitCode, 2);
}

} // namespace
