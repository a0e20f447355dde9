/*
 * Tests TRegistry: its default file sits under XDG_CONFIG_HOME, and typed values written by one
 * instance are read back by a fresh instance after the first is destroyed.
 */
#include "platform/Registry.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(Registry, DefaultFileLivesUnderTheConfigFolder) {
    EXPECT_EQ(TRegistry::DefaultFileName(),
              qEnvironmentVariable("XDG_CONFIG_HOME") + "/tollvane/registry.ini");
}

TEST(Registry, TypedValuesRoundTripAndOpenWithoutCreating) {
    QTemporaryDir dir;
    const QString file = dir.filePath("sub/registry.ini");
    {
        TRegistry reg(file);
        // Opening without create fails while the file is missing. The inner block ends, so the
        // writing instance is gone before reading starts.
        EXPECT_FALSE(reg.OpenKey("\\Software\\TVN\\", false)); // no file yet
        ASSERT_TRUE(reg.OpenKey("\\Software\\TVN\\", true));
        reg.WriteBool("Flag", true);
        reg.WriteString("Text", "a, b; \"c\" = {\"x\":1}");
        reg.WriteDate("When", 46000.75);
        reg.WriteInteger("Number", -5);
    }
    ASSERT_TRUE(QFile::exists(file));
    TRegistry reg(file);
    EXPECT_FALSE(reg.OpenKey("\\Software\\Other\\", false));
    ASSERT_TRUE(reg.OpenKey("\\Software\\TVN\\", false));
    EXPECT_TRUE(reg.ReadBool("Flag"));
    // A bool also reads as the integer 1, and reading a missing value throws.
    EXPECT_EQ(reg.ReadInteger("Flag"), 1);
    EXPECT_EQ(reg.ReadString("Text"), "a, b; \"c\" = {\"x\":1}");
    EXPECT_DOUBLE_EQ(reg.ReadDate("When"), 46000.75);
    EXPECT_EQ(reg.ReadInteger("Number"), -5);
    EXPECT_FALSE(reg.ValueExists("Missing"));
    EXPECT_THROW(reg.ReadBool("Missing"), std::exception);
}
