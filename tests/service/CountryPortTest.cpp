/*
 * Covers the country and port download. SplitReply turns the service's reply into country and port
 * lists. A real TDownloadCountryData thread is run against a local service, and its lists or its
 * error are read only after the thread has finished.
 */
#include "country/DownloadCountryThread.h"
#include "support/FakeProxy.h"
#include "support/ServiceRunner.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <atomic>

// CRLF and LF line ends both work. Lines before the first empty line are countries and the rest
// are ports, with every colon turned into "=". A further empty line stays as an empty port entry,
// and a reply with no empty line returns false but keeps the countries it read.
TEST(CountryPortReply, SplitsAtTheFirstEmptyLine) {
    const struct {
        const char* reply;
        bool ok;
        QStringList country, port;
    } cases[] = {
        {"US:United States\r\nDE:Germany\r\n\r\n80:80\r\n8080:8080\r\n",
         true,
         {"US=United States", "DE=Germany"},
         {"80=80", "8080=8080"}},
        {"\n80:80\n3128:3128", true, {}, {"80=80", "3128=3128"}},
        {"US:United States\n\n\n80:80\n", true, {"US=United States"}, {"", "80=80"}},
        {"XX:Land: the north\r\n\r\n80:http", true, {"XX=Land= the north"}, {"80=http"}},
        {"US:United States\r\nDE:Germany\r\n", false, {"US=United States", "DE=Germany"}, {}},
        {"", false, {}, {}},
    };
    for (const auto& c : cases) {
        QStringList country, port;
        EXPECT_EQ(TDownloadCountryData::SplitReply(QString::fromUtf8(c.reply), country, port), c.ok)
            << c.reply;
        EXPECT_EQ(country, c.country) << c.reply;
        EXPECT_EQ(port, c.port) << c.reply;
    }
}

namespace {

// Runs the download to its end, as the preferences dialog does, and hands it back.
std::unique_ptr<TDownloadCountryData> RunDownload(const QString& base) {
    // Spins the event loop until the thread finishes, so signals queued from it are delivered,
    // then returns the finished thread for its results.
    auto thread = std::make_unique<TDownloadCountryData>(base);
    // Set on the download's own thread, as `finished` is emitted there.
    std::atomic<bool> finished{false};
    QObject::connect(thread.get(), &QThread::finished, [&] { finished = true; });
    thread->start();
    // The 100 ms cap wakes the loop regularly to check the flag again, even when no event arrives.
    while (!finished)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    return thread;
}

} // namespace

// Both lists come back sorted, DE before US and 3128 before 8080, whatever order the service's
// lines have.
TEST(CountryPortDownload, ListsTheServicesCountriesAndPorts) {
    fixture::ServiceRunner service("10.0.0.1:8080|US|United States|8|e|y|y|120|1.5|98\n"
                                   "10.0.0.2:3128|DE|Germany|6|a|n|y|40|3|90\n");
    const auto thread = RunDownload(service.Start());
    EXPECT_EQ(thread->Error(), "");
    EXPECT_EQ(thread->Country(), (QStringList{"DE=Germany", "US=United States"}));
    EXPECT_EQ(thread->Port(), (QStringList{"3128=3128", "8080=8080"}));
}

// Each of three failures leaves a non-empty Error(): a port where nothing listens, a path the
// service does not answer with success, and an empty base address.
TEST(CountryPortDownload, FailuresEndUpInError) {
    fixture::FakeProxy nothingListens(fixture::FakeKind::Dead);
    ASSERT_GT(nothingListens.Start(), 0);
    EXPECT_FALSE(RunDownload("http://" + nothingListens.Address())->Error().isEmpty());
    fixture::ServiceRunner service("");
    // An answer that is not a success, and no service at all.
    EXPECT_FALSE(RunDownload(service.Start() + "/missing")->Error().isEmpty());
    EXPECT_FALSE(RunDownload(QString())->Error().isEmpty());
}
