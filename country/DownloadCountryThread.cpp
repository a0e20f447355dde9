/*
 * Fetches the service's country and port choices on a worker thread and splits the reply into two
 * lists of "key=label" lines. run makes one HTTP GET with redirects off and both timeouts set,
 * then passes the text to SplitReply. Any failure, including an empty service base, is stored in
 * FError instead of leaving the thread.
 */
#include "country/DownloadCountryThread.h"

#include "platform/HttpClient.h"

#include <QRegularExpression>

namespace {

// A stall or an unanswered connect would keep the preferences' combos waiting for ever.
constexpr int kConnectTimeoutMs = 15000;
constexpr int kStallTimeoutMs = 30000;

} // namespace

TDownloadCountryData::TDownloadCountryData(QString serviceBase, QObject* parent)
    : QThread(parent), FServiceBase(std::move(serviceBase)) {}

bool TDownloadCountryData::SplitReply(const QString& reply, QStringList& country,
                                      QStringList& port) {
    QString text = reply;
    // Every ":" becomes "=", so "DE:Germany" reads "DE=Germany"; a colon inside a label is turned
    // too.
    text.replace(u':', u'=');
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    QStringList lines = text.split(lineBreak);
    // A final line break ends the last line; it does not start an empty one.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    // The first empty line divides the lists: "DE:Germany\nFR:France\n\n80:80\n" gives country
    // [DE=Germany, FR=France] and port [80=80]. With no empty line, port keeps what it held.
    const qsizetype gap = lines.indexOf(QString());
    country = lines.mid(0, gap < 0 ? lines.size() : gap);
    if (gap < 0) return false;
    port = lines.mid(gap + 1);
    return true;
}

void TDownloadCountryData::run() {
    try {
        if (FServiceBase.isEmpty()) throw Exception(QStringLiteral("No service is configured"));
        THttpClient client;
        client.SetHandleRedirects(false);
        client.SetConnectTimeout(kConnectTimeoutMs);
        client.SetReadTimeout(kStallTimeoutMs);
        const QString reply =
            client.Get(FServiceBase + QStringLiteral("/engine/index2.php?countryportlist="));
        // A reply with no empty line counts as an error, so Error is set and the caller ignores
        // both lists.
        if (!SplitReply(reply, FCountry, FPort))
            throw Exception(QStringLiteral("The reply has no port list"));
    } catch (const Exception& e) {
        FError = e.Message();
    } catch (const std::exception& e) {
        FError = QString::fromLocal8Bit(e.what());
    }
}
