#pragma once

#include <QString>
#include <QThread>

#include <functional>

class TRegistry;

// Asks the service once whether a newer version than 3.1.0 exists and, when one does, shows
// the service's message and link on the main thread. It frees itself when it ends; every
// failure ends it silently.
class TCheckUpdateThread : public QThread {
    Q_OBJECT
public:
    using TShowWarning = std::function<void(const QString& message, const QString& link)>;

    // serviceBase: scheme, host and port; language: the interface language setting.
    TCheckUpdateThread(QString serviceBase, QString language, TShowWarning show);

    // The notice of a reply "major|minor|build|message|link" that names a newer version;
    // false for the current version, another shape or a number that is no integer.
    static bool NewerVersion(const QString& reply, QString& message, QString& link);

protected:
    void run() override;

private:
    QString FServiceBase;
    QString FLanguage;
    TShowWarning FShow;
    QString fMessage;
    QString fLink;
};

// Days since 1899-12-30 of today's local date.
double TodayDate();

// Starts a check when today is later than the stored "NextVersionCheckDate" (or none is
// stored), storing tomorrow first. Without a service nothing is asked, but tomorrow is
// stored all the same. startCheck runs the check; true when one was due.
bool ScheduleUpdateCheck(TRegistry& registry, double today, bool serviceConfigured,
                         const std::function<void()>& startCheck);
