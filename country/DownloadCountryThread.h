#pragma once

#include <QString>
#include <QStringList>
#include <QThread>

// Downloads the service's country and port choices once. The caller connects `finished`,
// starts the thread, and in that slot reads Error first; Country and Port ("key=label"
// lines) count only when Error is empty. The thread does not free itself.
class TDownloadCountryData : public QThread {
    Q_OBJECT
public:
    // serviceBase: scheme, host and port of the service, no trailing slash.
    explicit TDownloadCountryData(QString serviceBase, QObject* parent = nullptr);

    const QStringList& Port() const { return FPort; }
    const QStringList& Country() const { return FCountry; }
    const QString& Error() const { return FError; }

    // Fills the lists from a reply; false (and the lists partly filled) when the reply has
    // no empty line between the countries and the ports.
    static bool SplitReply(const QString& reply, QStringList& country, QStringList& port);

protected:
    void run() override;

private:
    QString FServiceBase;
    QStringList FPort;
    QStringList FCountry;
    QString FError;
};
