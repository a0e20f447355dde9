/*
 * Tests TIniFile on real files in a temporary folder. Write puts exact bytes on disk, a TIniFile
 * reads or changes them, and Read fetches the bytes back for byte-exact comparison, returning
 * empty when the file cannot be opened.
 */
#include "platform/IniFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

struct IniFixture : ::testing::Test {
    QTemporaryDir dir;
    QString file = dir.filePath("prefs.ini");

    void Write(const QByteArray& bytes) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray Read() {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

} // namespace

// Section and key names match without regard to case or surrounding blanks, and values are
// trimmed. The first of two equal keys wins.
TEST_F(IniFixture, ReadsNamesWithoutCaseFirstLineWinsBlanksTrimmed) {
    Write("; comment\r\n[ Proxy ]\r\n  Use HTTP  =  2 \r\nuse http=1\r\n[proxy]\r\nOther=x\r\n");
    TIniFile ini(file);
    EXPECT_EQ(ini.ReadString("PROXY", "USE HTTP", "d"), "2");
    EXPECT_EQ(ini.ReadInteger("proxy", "use http", 0), 2);
    // Only the first section of a name is looked at.
    EXPECT_EQ(ini.ReadString("proxy", "Other", "d"), "d");
    EXPECT_EQ(ini.ReadInteger("proxy", "missing", 7), 7);
    EXPECT_FALSE(ini.ValueExists("nosection", "Use HTTP"));
}

// A rewritten line takes the caller's spelling with no blanks ("KEY=new"). A new key goes after
// the section's last non-blank line, so the blank line before [B] stays. A new section is added at
// the end, and DeleteKey removes the whole line.
TEST_F(IniFixture, WritesInPlaceOrAppendsAndKeepsOtherLinesByteForByte) {
    const QByteArray before = "[A]\r\nkey = old \r\n;keep me\r\n\r\n[B]\r\nx=1\r\n";
    Write(before);
    TIniFile ini(file);
    ini.WriteString("a", "KEY", "new");
    EXPECT_EQ(Read(), "[A]\r\nKEY=new\r\n;keep me\r\n\r\n[B]\r\nx=1\r\n");
    ini.WriteString("A", "added", "v");
    EXPECT_EQ(Read(), "[A]\r\nKEY=new\r\n;keep me\r\nadded=v\r\n\r\n[B]\r\nx=1\r\n");
    ini.WriteString("C", "k", "v");
    EXPECT_EQ(Read(), "[A]\r\nKEY=new\r\n;keep me\r\nadded=v\r\n\r\n[B]\r\nx=1\r\n[C]\r\nk=v\r\n");
    ini.DeleteKey("a", "added");
    EXPECT_EQ(Read(), "[A]\r\nKEY=new\r\n;keep me\r\n\r\n[B]\r\nx=1\r\n[C]\r\nk=v\r\n");
}

// A line end is added before appending to a last line that has none, using the file's "\n" style.
// A missing file is created on the first write.
TEST_F(IniFixture, LastLineWithoutLineEndAndMissingFile) {
    Write("[A]\nx=1");
    TIniFile ini(file);
    ini.WriteString("A", "y", "2");
    EXPECT_EQ(Read(), "[A]\nx=1\ny=2\n");

    TIniFile fresh(dir.filePath("new.ini"));
    EXPECT_FALSE(fresh.FileExists());
    fresh.WriteString("S", "k", "v");
    EXPECT_TRUE(fresh.FileExists());
    EXPECT_EQ(fresh.ReadString("s", "K", ""), "v");
}

// The byte-order mark and encoding are kept when a line is appended. The UTF-16 length adds 7 for
// the seven characters of "Neu=ä\r\n".
TEST_F(IniFixture, KeepsTheFilesEncoding) {
    const QString text = "[Sprache]\r\nTitel=Größe\r\n";
    struct Case {
        const char* name;
        QByteArray bytes;
        QByteArray expected;
    } cases[] = {
        {"utf-8 with mark", "\xEF\xBB\xBF" + text.toUtf8(),
         "\xEF\xBB\xBF" + (text + "Neu=ä\r\n").toUtf8()},
        {"utf-16 with mark",
         QByteArray("\xFF\xFE") +
             QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2),
         QByteArray("\xFF\xFE") +
             QByteArray(reinterpret_cast<const char*>((text + "Neu=ä\r\n").utf16()),
                        (text.size() + 7) * 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Write(c.bytes);
        TIniFile ini(file);
        EXPECT_EQ(ini.ReadString("sprache", "titel", ""), "Größe");
        ini.WriteString("Sprache", "Neu", "ä");
        EXPECT_EQ(Read(), c.expected);
    }
}

// Rewriting the file leaves owner read and write (0600) in place.
TEST_F(IniFixture, RewriteKeepsPermissions) {
    Write("[A]\nx=1\n");
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    TIniFile(file).WriteString("A", "x", "2");
    struct stat info {};
    ASSERT_EQ(::stat(file.toLocal8Bit().constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(Read(), "[A]\nx=2\n");
}
