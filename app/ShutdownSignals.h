#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM, SIGINT and SIGHUP into a Qt signal on the main thread, so that a logout or
// a kill without -9 still ends the program in order (browsers restored, settings saved).
class TShutdownSignals : public QObject {
    Q_OBJECT
public:
    explicit TShutdownSignals(QObject* parent = nullptr);
    ~TShutdownSignals() override;

signals:
    void Requested();

private:
    void Drain();
    QSocketNotifier* FNotifier = nullptr;
};
