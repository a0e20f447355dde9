/*
 * Checks how the site table is built: the built-in table, whose type URLs come from environment
 * variables; a site file named by TOLLVANE_CHECK_SITES, which replaces all of it; and a named file
 * that cannot be read. The file case also hands the table to an engine through AddCheckSites and
 * reads the engine's lists back.
 */
#include "checker/CheckSites.h"
#include "checker/ProxyTest.h"
#include "support/ScopedEnv.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Writes text to a file named "sites" in dir and returns its path; the QFile closes, flushing the
// text, as it goes out of scope on return.
QString WriteFile(const QTemporaryDir& dir, const QByteArray& text) {
    const QString path = dir.filePath("sites");
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(text);
    return path;
}

} // namespace

TEST(CheckSites, BuiltInTableHasItsShape) {
    ScopedEnv service("TOLLVANE_SERVICE_URL", "http://127.0.0.1:1");
    ScopedEnv second("TOLLVANE_TYPE_URL2", "http://127.0.0.1:2/type.php");
    const TCheckSites sites = DefaultCheckSites();
    EXPECT_EQ(sites.Type,
              QStringList({"http://127.0.0.1:2/type.php", "http://127.0.0.1:1/engine/type.php"}));
    {
        // Without a service there is no type script to ask.
        ScopedEnv none("TOLLVANE_SERVICE_URL", "");
        ScopedEnv noSecond("TOLLVANE_TYPE_URL2", "");
        EXPECT_TRUE(DefaultCheckSites().Type.isEmpty());
    }
    // Twelve http entries: seven distinct pages, then the entries at 2 to 6 again at 7 to 11.
    ASSERT_EQ(sites.Http.size(), 12);
    QSet<QString> distinct;
    for (int i = 0; i < 7; ++i)
        distinct.insert(sites.Http[i].Url);
    EXPECT_EQ(distinct.size(), 7);
    // The 3rd to 7th pages come twice.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(sites.Http[7 + i].Url, sites.Http[2 + i].Url);
    EXPECT_EQ(sites.Speed, QStringList({sites.Http[0].Url, sites.Http[1].Url}));
    ASSERT_EQ(sites.Https.size(), 5);
    for (const auto& list : {sites.Http, sites.Https})
        for (const TCheckSite& site : list)
            EXPECT_FALSE(site.Keyword.isEmpty()) << site.Url.toStdString();
    for (const TCheckSite& site : sites.Https)
        EXPECT_TRUE(site.Url.startsWith("https://"));
}

TEST(CheckSites, NamedFileReplacesTheWholeTable) {
    QTemporaryDir dir;
    // The expectations below show the file rules: "#" lines and blank lines are skipped, the kind
    // word matches without case, the keyword is the rest of the line trimmed, and neither the
    // "ftp" line nor the "http" line without a URL gives an entry.
    const QString file = WriteFile(dir, "# loopback sites\n"
                                        "type http://127.0.0.1:5/type.php\n"
                                        "\n"
                                        "HTTP  http://127.0.0.1:6/a   two words here \n"
                                        "speed http://127.0.0.1:6/bytes/10\n"
                                        "https https://127.0.0.1:7/ tls-word\n"
                                        "ftp ftp://127.0.0.1/ skipped\n"
                                        "http\n");
    ScopedEnv env("TOLLVANE_CHECK_SITES", file.toLocal8Bit());
    const TCheckSites sites = CheckSites();
    EXPECT_EQ(sites.Type, QStringList({"http://127.0.0.1:5/type.php"}));
    ASSERT_EQ(sites.Http.size(), 1);
    EXPECT_EQ(sites.Http[0].Url, "http://127.0.0.1:6/a");
    EXPECT_EQ(sites.Http[0].Keyword, "two words here");
    EXPECT_EQ(sites.Speed, QStringList({"http://127.0.0.1:6/bytes/10"}));
    ASSERT_EQ(sites.Https.size(), 1);
    EXPECT_EQ(sites.Https[0].Keyword, "tls-word");

    TKSProxyTest engine;
    AddCheckSites(engine, sites);
    EXPECT_EQ(engine.TypeList(), sites.Type);
    EXPECT_EQ(engine.HttpList().Count(), 1);
    // An http site's keyword becomes its item's Name in the engine.
    EXPECT_EQ(engine.HttpList().Items(0)->Name(), "two words here");
    EXPECT_EQ(engine.SpeedList(), sites.Speed);
    EXPECT_EQ(engine.HttpsList().Count(), 1);
}

// A named file that cannot be read never falls back to the outside sites.
TEST(CheckSites, UnreadableFileGivesNoSites) {
    ScopedEnv env("TOLLVANE_CHECK_SITES", "/nonexistent/sites");
    const TCheckSites sites = CheckSites();
    EXPECT_TRUE(sites.Type.isEmpty());
    EXPECT_TRUE(sites.Http.isEmpty());
    EXPECT_TRUE(sites.Speed.isEmpty());
    EXPECT_TRUE(sites.Https.isEmpty());
}
