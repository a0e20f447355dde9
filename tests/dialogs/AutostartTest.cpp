/*
 * Checks how an executable path becomes a desktop entry's Exec value, and that the autostart entry
 * is created and removed under the folder named by XDG_CONFIG_HOME.
 */
#include "dialogs/Autostart.h"
#include "support/ScopedEnv.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(Autostart, ExecValueQuotesWhatADesktopEntryReserves) {
    const struct {
        const char* path;
        const char* exec;
    } cases[] = {
        {"/usr/bin/tollvane", R"("/usr/bin/tollvane")"},
        {"/home/a b/tollvane", R"("/home/a b/tollvane")"},
        {R"(/x"y/tollvane)", R"("/x\\"y/tollvane")"},
        {"/x$y`z/tollvane", R"("/x\\$y\\`z/tollvane")"},
        {R"(/x\y/tollvane)", R"("/x\\\\y/tollvane")"},
        {"/100%/tollvane", R"("/100%%/tollvane")"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DesktopExecValue(QString::fromUtf8(c.path)), QString::fromUtf8(c.exec)) << c.path;
}

TEST(Autostart, EntryComesAndGoesInTheXdgConfigFolder) {
    QTemporaryDir xdg;
    // Pointing XDG_CONFIG_HOME at an empty temporary folder makes the entry path predictable and
    // starts the test with no entry.
    ScopedEnv env("XDG_CONFIG_HOME", xdg.path().toLocal8Bit());
    const QString entry = xdg.filePath("autostart/tollvane.desktop");
    EXPECT_EQ(AutostartFileName(), entry);
    EXPECT_FALSE(AutostartEnabled());
    SetAutostart(true, QStringLiteral("/opt/tv/tollvane"));
    ASSERT_TRUE(AutostartEnabled());
    QFile file(entry);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_TRUE(text.startsWith("[Desktop Entry]\n"));
    EXPECT_TRUE(text.contains("\nExec=\"/opt/tv/tollvane\"\n"));
    EXPECT_TRUE(text.contains("\nType=Application\n"));
    SetAutostart(false, QString());
    EXPECT_FALSE(QFile::exists(entry));
    SetAutostart(false, QString()); // nothing to remove is no error
}
