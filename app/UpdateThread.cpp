/*
 * Checks for a newer release and schedules that check once a day. TCheckUpdateThread GETs a
 * version reply on its own thread, NewerVersion parses "major|minor|build|message|link" against
 * kOwnVersion, and a hit is shown through FShow on the application's thread. ScheduleUpdateCheck
 * keeps the next due day in the registry as days since 1899-12-30.
 */
#include "app/UpdateThread.h"

#include "app/Language.h"
#include "platform/CrossThreadCall.h"
#include "platform/HttpClient.h"
#include "platform/Registry.h"

#include <QCoreApplication>
#include <QDate>
#include <QStringList>

namespace {

constexpr int kOwnVersion[3] = {3, 1, 0};
constexpr int kConnectTimeoutMs = 15000;
constexpr int kStallTimeoutMs = 30000;
constexpr qsizetype kMaxLink = 255;
const QString kKey = QStringLiteral("\\Software\\TVN\\");
const QString kNextCheck = QStringLiteral("NextVersionCheckDate");

// Each part up to its "|", so n separators give n + 1 parts, empty ones included.
QStringList SplitParts(const QString& text) {
    QStringList parts;
    // The appended bar ends the last part: "a||b" gives "a", "" and "b".
    QString rest = text + u'|';
    while (!rest.isEmpty()) {
        const qsizetype bar = rest.indexOf(u'|');
        parts.append(rest.left(bar));
        rest.remove(0, bar + 1);
    }
    return parts;
}

int ReadInteger(const QString& text) {
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok) throw Exception(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return value;
}

} // namespace

TCheckUpdateThread::TCheckUpdateThread(QString serviceBase, QString language, TShowWarning show)
    : FServiceBase(std::move(serviceBase)), FLanguage(std::move(language)), FShow(std::move(show)) {
    // The thread object deletes itself once run returns.
    connect(this, &QThread::finished, this, &QObject::deleteLater);
}

bool TCheckUpdateThread::NewerVersion(const QString& reply, QString& message, QString& link) {
    const QStringList parts = SplitParts(reply.trimmed());
    if (parts.size() != 5) return false;
    // Major first: 2.5.0 is older than 3.1.0, whatever its minor number says.
    int order = 0;
    // The first non-zero difference decides: 3|2|0 gives 0, then 2 - 1 = 1, so newer; 2|9|9 stops
    // at 2 - 3 = -1. A part that is no integer throws from ReadInteger, and run's catch ends the
    // check.
    for (int i = 0; i < 3 && order == 0; ++i)
        order = ReadInteger(parts[i]) - kOwnVersion[i];
    if (order <= 0) return false;
    message = parts[3];
    // The link is cut to 255 characters.
    link = parts[4].left(kMaxLink);
    return true;
}

void TCheckUpdateThread::run() {
    try {
        QString language;
        TranslateLangugae(FLanguage, language);
        THttpClient client;
        client.SetConnectTimeout(kConnectTimeoutMs);
        client.SetReadTimeout(kStallTimeoutMs);
        const QString reply = client.Get(
            FServiceBase + QStringLiteral("/engine/index2.php?version=&lang=") + language);
        if (!NewerVersion(reply, fMessage, fLink) || !FShow) return;
        CallOnThreadOf(QCoreApplication::instance(), [this] { FShow(fMessage, fLink); });
    } catch (...) {
        // The update check never bothers the user with its own failures.
    }
}

double TodayDate() {
    // For example, 1900-01-01 gives 2.
    return double(QDate(1899, 12, 30).daysTo(QDate::currentDate()));
}

bool ScheduleUpdateCheck(TRegistry& registry, double today, bool serviceConfigured,
                         const std::function<void()>& startCheck) {
    double next = 0;
    if (registry.OpenKey(kKey, false) && registry.ValueExists(kNextCheck))
        next = registry.ReadDate(kNextCheck);
    // With no stored date, next stays 0 and the check is due; with today 45000 and 45000 stored,
    // it is not due. Tomorrow is written only when the check is due.
    if (!(today > next)) return false;
    if (serviceConfigured && startCheck) startCheck();
    registry.OpenKey(kKey, true);
    registry.WriteDate(kNextCheck, today + 1);
    return true;
}
