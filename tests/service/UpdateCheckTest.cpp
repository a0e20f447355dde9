/*
 * Checks the program's side of the update check. First, how TCheckUpdateThread::NewerVersion
 * judges a version reply. Second, how ScheduleUpdateCheck reads and writes the next check date in
 * a TRegistry file. Third, a whole thread run against a service started by fixture::ServiceRunner.
 * The cases show that a reply counts only when it names a version above 3.1.0 and has exactly five
 * bar-separated parts.
 */
#include "app/UpdateThread.h"
#include "platform/Exception.h"
#include "platform/Registry.h"
#include "support/ServiceRunner.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// "3|2|x" is shown while "3|x|1" is not: a third part that is not a number does not matter once
// the second part is already higher. Whitespace and line ends around the reply are ignored. A
// thrown exception counts as not shown.
TEST(UpdateReply, NewerVersionsOnlyAndExactlyFiveParts) {
    const struct {
        const char* reply;
        bool shown;
    } cases[] = {
        {"3|1|0|text|link", false},
        {"3|1|1|text|link", true},
        {"4|0|0|text|link", true},
        {"2|5|0|text|link", false},
        {"3|0|9|text|link", false},
        {"3|2|x|text|link", true},
        {"3|1|1|text", false},
        {"3|1|1|text|link|x", false},
        {" \r\n3|2|0|text|link\r\n", true},
        {"", false},
        {"3|x|1|text|link", false},
    };
    for (const auto& c : cases) {
        QString message, link;
        bool shown = false;
        try {
            shown = TCheckUpdateThread::NewerVersion(QString::fromUtf8(c.reply), message, link);
        } catch (const Exception&) {
        }
        EXPECT_EQ(shown, c.shown) << c.reply;
        if (shown) {
            EXPECT_EQ(message + "|" + link, "text|link") << c.reply;
        }
    }
    QString message, link;
    ASSERT_TRUE(TCheckUpdateThread::NewerVersion("9|0|0|m|" + QString(300, 'l'), message, link));
    // A link longer than 255 characters is cut to 255.
    EXPECT_EQ(link.size(), 255);
}

// Dates are day numbers. With nothing stored, or a stored date in the past, a check runs if the
// service flag is set, and the next date becomes tomorrow. A date of today or later is left as it
// is and nothing runs. A past date is moved to tomorrow even when the flag is clear and no check
// runs.
TEST(UpdateSchedule, ChecksWhenTheStoredDateHasPassed) {
    QTemporaryDir dir;
    const double today = 46000;
    const struct {
        double stored; // 0: nothing stored
        bool service, checks;
        double after;
    } cases[] = {
        {0, true, true, today + 1},           {today, true, false, today},
        {today + 1, true, false, today + 1},  {today - 1, true, true, today + 1},
        {today - 1, false, false, today + 1},
    };
    int n = 0;
    for (const auto& c : cases) {
        // Each case gets its own file, so no case sees a date written by an earlier one.
        TRegistry registry(dir.filePath(QStringLiteral("r%1.ini").arg(n++)));
        if (c.stored != 0) {
            registry.OpenKey("\\Software\\TVN\\", true);
            registry.WriteDate("NextVersionCheckDate", c.stored);
        }
        bool started = false;
        ScheduleUpdateCheck(registry, today, c.service, [&] { started = true; });
        EXPECT_EQ(started, c.checks) << c.stored;
        // Reading a fresh TRegistry from the same file shows the date was written to disk, not
        // just kept in memory.
        TRegistry reread(registry.FileName());
        ASSERT_TRUE(reread.OpenKey("\\Software\\TVN\\", false));
        EXPECT_DOUBLE_EQ(reread.ReadDate("NextVersionCheckDate"), c.after) << c.stored;
    }
}

namespace {

// Starts the thread against base and serves events until it is gone; the notices it showed.
QStringList RunCheck(const QString& base) {
    QStringList shown;
    auto* thread =
        new TCheckUpdateThread(base, QStringLiteral("english"),
                               [&](const QString& m, const QString& l) { shown << m + "|" + l; });
    bool destroyed = false;
    QObject::connect(thread, &QObject::destroyed, [&] { destroyed = true; });
    thread->start();
    // The loop ends only on the thread's destroyed signal. Deferred deletions are sent by hand so
    // that a deferred delete of the thread takes effect inside this loop.
    while (!destroyed) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return shown;
}

} // namespace

// Only a newer announced version gives a notice. The service's own version and a path that does
// not exist both give none.
TEST(UpdateThread, ShowsTheServicesNoticeForANewerVersionOnly) {
    fixture::ServiceRunner newer("", "3.1.1|Version 3.1.1 is out|http://127.0.0.1/get");
    EXPECT_EQ(RunCheck(newer.Start()), QStringList{"Version 3.1.1 is out|http://127.0.0.1/get"});
    fixture::ServiceRunner current("");
    EXPECT_TRUE(RunCheck(current.Start()).isEmpty());
    EXPECT_TRUE(RunCheck(current.Url() + "/missing").isEmpty());
}
