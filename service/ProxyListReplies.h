#pragma once

#include "service/ListRequest.h"
#include "service/ServiceProxy.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <memory>
#include <mutex>

// The proxy file's answers: the compressed list for a filter and the country and port
// choices. The file is read again when it changes, which also empties the reply cache.
// Safe to call from several server threads.
class TProxyListReplies {
public:
    // errorLink: the link of the error reply (the service's FAQ page).
    TProxyListReplies(QString fileName, QByteArray errorLink);

    // Empties the cache, whose error replies carry the link.
    void SetErrorLink(const QByteArray& link);

    // A zlib stream of the list text, or of the error line when nothing can be listed.
    QByteArray ListReply(const TListRequest& request);
    // Country lines, one empty line, port lines; each line key ":" label.
    QByteArray CountryPortReply();

private:
    using TRecords = std::shared_ptr<const QList<TServiceProxy>>;
    TRecords Records();
    QByteArray BuildListReply(const QList<TServiceProxy>& records,
                              const TListRequest& request) const;

    QString FFileName;
    QByteArray FErrorLink;
    std::mutex FLock;
    QDateTime FModified;
    qint64 FSize = -1;
    TRecords FRecords;
    QHash<QByteArray, QByteArray> FCache;
};

// zlib stream (RFC 1950) of data.
QByteArray ZlibCompress(const QByteArray& data);
