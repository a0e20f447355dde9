#include "app/ConfigLocation.h"
#include "support/ScopedEnv.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

// A folder the user may write keeps the settings beside the program; any other sends them to
// the user's config folder. (The installed program from a read-only folder: tests/install.)
TEST(ConfigLocation, FollowsWhetherTheExecutablesFolderIsWritable) {
    QTemporaryDir exe, xdg;
    ScopedEnv env("XDG_CONFIG_HOME", xdg.path().toLocal8Bit());
    const QString user = xdg.filePath("tollvane");
    EXPECT_EQ(UserConfigFolder(), user);
    EXPECT_EQ(ConfigFolder(exe.path()), exe.path());
    EXPECT_EQ(ConfigFolder(exe.filePath("gone")), user);
    QFile::setPermissions(exe.path(), QFile::ReadOwner | QFile::ExeOwner);
    if (geteuid() != 0) { // root writes anywhere
        EXPECT_EQ(ConfigFolder(exe.path()), user);
    }
    QFile::setPermissions(exe.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}
