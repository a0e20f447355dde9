/*
 * Tests the proxy-list editor: Save parses the text box into the editor's list, Browse loads a
 * chosen file into the text box, and a file's byte order mark decides how LoadTextFile decodes it.
 */
#include "app/Language.h"
#include "dialogs/ManageProxy.h"
#include "settings/ProgramConfig.h"

#include <QFile>
#include <QFileDialog>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

class ProxyEditor : public ::testing::Test {
protected:
    TProgramConfig config{9};
    // Declared after config, so config exists when the editor takes its address from Context.
    TLoadProxy editor{Context()};

    TFormContext Context() {
        TFormContext c;
        c.ProgramConfig = &config;
        return c;
    }

    QStringList Parsed() const {
        QStringList list;
        for (int i = 0; i < editor.ProxyList.Count(); ++i)
            list << editor.ProxyList.Items(i)->AsString();
        return list;
    }

    // Answers the file dialog as soon as it is up.
    void AnswerFileDialog(const QString& file) {
        // A zero-delay timer fires only once events are served, here by the modal file dialog, so
        // it must be queued before the call that opens the dialog.
        QTimer::singleShot(0, &editor, [this, file] {
            // An empty file name means cancelling the dialog.
            if (file.isEmpty()) {
                editor.OpenDialog1->reject();
                return;
            }
            editor.OpenDialog1->selectFile(file);
            // Through the base, where it is public; the file is there, so no checks.
            static_cast<QDialog*>(editor.OpenDialog1)->done(QDialog::Accepted);
        });
    }
};

} // namespace

TEST_F(ProxyEditor, ShowsTranslatedTexts) {
    editor.show();
    EXPECT_EQ(editor.windowTitle(), "Manage proxy servers - TVN 3.1.0");
    EXPECT_EQ(editor.BtnBrowse->text(), "Browse file");
    EXPECT_EQ(editor.OKBtn->text(), "Save changes");
    EXPECT_EQ(editor.size(), QSize(297, 401));
}

TEST_F(ProxyEditor, SaveParsesTheTextOnceEach) {
    editor.ProxyListMemo->setPlainText("10.0.0.1:8080\n10.0.0.1:8080\n10.0.0.2 3128\nno address\n");
    editor.OKBtnClick();
    EXPECT_EQ(editor.result(), QDialog::Accepted);
    // The duplicate address is kept once, a space works as the port separator, and the line
    // without an address is dropped.
    EXPECT_EQ(Parsed(), QStringList({"10.0.0.1:8080", "10.0.0.2:3128"}));
    // Every save starts from an empty list.
    editor.ProxyListMemo->setPlainText("10.0.0.3:80");
    editor.OKBtnClick();
    EXPECT_EQ(Parsed(), QStringList({"10.0.0.3:80"}));
}

TEST_F(ProxyEditor, CancelledBrowseLeavesTheTextEmpty) {
    editor.ProxyListMemo->setPlainText("10.0.0.1:8080");
    editor.OKBtnClick();
    editor.ProxyListMemo->setPlainText("10.0.0.9:9");
    // Cancelling the file dialog clears both the text and the list loaded by the first save.
    AnswerFileDialog({});
    editor.BtnBrowseClick();
    EXPECT_TRUE(editor.ProxyListMemo->toPlainText().isEmpty());
    EXPECT_EQ(editor.ProxyList.Count(), 0);
    editor.OKBtnClick();
    EXPECT_EQ(editor.ProxyList.Count(), 0);
}

TEST_F(ProxyEditor, BrowseLoadsThePickedFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath("list.txt");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("10.1.1.1:81\n10.1.1.2:82\n");
    f.close();
    AnswerFileDialog(path);
    editor.BtnBrowseClick();
    EXPECT_EQ(editor.ProxyListMemo->toPlainText(), "10.1.1.1:81\n10.1.1.2:82\n");
    editor.OKBtnClick();
    EXPECT_EQ(Parsed(), QStringList({"10.1.1.1:81", "10.1.1.2:82"}));
}

TEST(ProxyListFile, ByteOrderMarkSelectsTheEncoding) {
    QTemporaryDir dir;
    const struct {
        const char* name;
        QByteArray bytes;
    } files[] = {
        {"utf16le", QByteArray("\xFF\xFE", 2) +
                        QByteArray(reinterpret_cast<const char*>(u"10.1.1.1:81 \u00e9"), 26)},
        {"utf16be", QByteArray("\xFE\xFF\0"
                               "1\0"
                               "0\0"
                               ".\0"
                               "2",
                               10)},
        {"utf8bom", "\xEF\xBB\xBF"
                    "10.1.1.1:81 \xC3\xA9"},
        {"plain", "10.1.1.1:81 \xC3\xA9"},
    };
    // Expected texts: the UTF-16 little-endian sample is 13 characters, or 26 bytes after its
    // two-byte mark; the big-endian one holds its mark and "10.2", 2 + 4 × 2 = 10 bytes; UTF-8
    // decodes the same with or without its mark.
    const QString expected[] = {QString::fromUtf8("10.1.1.1:81 \u00e9"), "10.2",
                                QString::fromUtf8("10.1.1.1:81 \u00e9"),
                                QString::fromUtf8("10.1.1.1:81 \u00e9")};
    for (size_t i = 0; i < std::size(files); ++i) {
        const QString path = dir.filePath(files[i].name);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(files[i].bytes);
        f.close();
        EXPECT_EQ(LoadTextFile(path), expected[i]) << files[i].name;
    }
}
