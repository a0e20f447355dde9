#include "app/WarningMessage.h"
#include "app/WarningMessageForm.h"

#include <QApplication>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Runs `step` each time the warning window is up, until it returns false.
void WhileShown(std::function<bool(TWarningMessageForm&)> step) {
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, step] {
        TWarningMessageForm* form = WarningWindow();
        if (!form || !form->isVisible()) return;
        if (!step(*form)) timer->deleteLater();
    });
    timer->start(10);
}

} // namespace

// One test: the window is created once per process, with the caption of its first use.
TEST(WarningWindow, QueuesMessagesKeepsItsCaptionAndCutsLinks) {
    QWidget owner;
    QString word = "Warnung";
    SetWarningOwner(&owner, [&word] { return word; });

    QStringList shown;
    bool secondReturned = false;
    WhileShown([&](TWarningMessageForm& form) {
        shown << form.Message();
        if (shown.size() == 1) {
            // Arrives while the first is up: waits its turn, its caller goes on at once.
            ShowWarningWindow("second", "http://b");
            secondReturned = true;
        }
        form.accept();
        return shown.size() < 2;
    });
    ShowWarningWindow("first", QString(300, 'x'));
    EXPECT_TRUE(secondReturned);
    EXPECT_EQ(shown, QStringList({"first", "second"}));
    ASSERT_NE(WarningWindow(), nullptr);
    EXPECT_EQ(WarningWindow()->windowTitle(), "Warnung - TVN 3.1.0");
    EXPECT_EQ(WarningWindow()->parentWidget(), &owner);

    word = "Warning"; // a later language change does not touch the caption
    int height = 0;
    WhileShown([&](TWarningMessageForm& form) {
        height = form.height();
        EXPECT_EQ(form.URL().size(), 255);
        form.reject();
        return false;
    });
    ShowWarningWindow("short", QString(300, 'y'));
    const int shortHeight = height;
    WhileShown([&](TWarningMessageForm& form) {
        height = form.height();
        form.accept();
        return false;
    });
    ShowWarningWindow(
        QString("Please select a proxy country\nPlease select a proxy port ").repeated(8),
        "http://c");
    EXPECT_GT(height, shortHeight); // the window grows with its message
    EXPECT_EQ(WarningWindow()->windowTitle(), "Warnung - TVN 3.1.0");
    SetWarningOwner(nullptr, {});
}

// Links come from the service's replies: a click opens web pages, never files or programs.
TEST(WarningWindow, OpensOnlyWebLinks) {
    const struct {
        const char* link;
        bool opened;
    } cases[] = {
        {"http://service.example/faq.php", true},
        {"HTTPS://service.example/new?v=3", true},
        {"", false},
        {"file:///home/user/.bashrc", false},
        {"/etc/passwd", false},
        {"javascript:alert(1)", false},
        {"smb://share/x.desktop", false},
        {"http:///no-host", false},
        {"service.example/faq.php", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsWebLink(QString::fromLatin1(c.link)), c.opened) << c.link;
}
