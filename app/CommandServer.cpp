/*
 * Server side of the command socket. Listen takes the per-user path, refuses when a live copy
 * answers on it, clears a leftover socket file and sets the file to owner read and write. Each
 * connection is read until one newline-ended line arrives; the name is checked against the hotkey
 * component, answered with the known or unknown word, and the connection is closed. The matching
 * handler runs later from the event loop, so the client has its answer first.
 */
#include "app/CommandServer.h"
#include "app/HotKey.h"
#include "platform/PrivateFolder.h"

#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>

namespace {

constexpr int kProbeTimeoutMs = 1000;

// True when a program answers on the socket: another copy is taking commands.
bool SomeoneListens(const QString& path) {
    QLocalSocket probe;
    probe.connectToServer(path);
    return probe.waitForConnected(kProbeTimeoutMs);
}

} // namespace

QString CommandSocketPath(bool create) {
    const QString folder = PrivateFolder(QStringLiteral("tollvane"), create);
    return folder.isEmpty() ? QString() : folder + QStringLiteral("/command");
}

TCommandServer::TCommandServer(TKSHotkey* hotkey, QObject* parent)
    : QObject(parent), FHotkey(hotkey), FServer(new QLocalServer(this)) {
    FServer->setSocketOptions(QLocalServer::UserAccessOption);
    connect(FServer, &QLocalServer::newConnection, this, &TCommandServer::Accept);
}

TCommandServer::~TCommandServer() = default;

bool TCommandServer::Listen() {
    const QString socketPath = CommandSocketPath(true);
    if (socketPath.isEmpty() || FServer->isListening()) return false;
    if (QFile::exists(socketPath)) {
        // A connection within one second means another copy owns the socket. Otherwise the file is
        // a leftover, and removeServer deletes it so that listen can bind the path.
        if (SomeoneListens(socketPath)) return false;
        QLocalServer::removeServer(socketPath);
    }
    if (!FServer->listen(socketPath)) return false;
    QFile::setPermissions(socketPath, QFile::ReadOwner | QFile::WriteOwner);
    return true;
}

void TCommandServer::Close() {
    FServer->close();
}

bool TCommandServer::IsListening() const {
    return FServer->isListening();
}

void TCommandServer::Accept() {
    while (QLocalSocket* client = FServer->nextPendingConnection()) {
        connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
        connect(client, &QLocalSocket::readyRead, this, [this, client] { Read(client); });
        Read(client); // the line may have come with the connection
    }
}

void TCommandServer::Read(QLocalSocket* client) {
    if (!client->canReadLine()) {
        // No newline yet: once more than kCommandLineCap bytes wait unread, no acceptable line can
        // follow, so the client is cut off instead of buffering without end.
        if (client->bytesAvailable() > kCommandLineCap) client->abort();
        return;
    }
    QByteArray line = client->readLine(kCommandLineCap + 1);
    // A read that ends without a newline stopped at the length limit, so the line was too long to
    // be a command.
    if (!line.endsWith('\n')) {
        client->abort();
        return;
    }
    line.chop(1);
    Answer(client, line);
    // One command per connection; the disconnected signal then schedules the socket's deletion
    // through deleteLater.
    client->disconnectFromServer();
}

void TCommandServer::Answer(QLocalSocket* client, const QByteArray& line) {
    const QString name = QString::fromUtf8(line);
    if (!FHotkey || !FHotkey->FindCommand(name)) {
        client->write(QByteArray(kCommandUnknown) + '\n');
        return;
    }
    client->write(QByteArray(kCommandDelivered) + '\n');
    client->flush();
    // The handler runs after the answer: it may open a modal window and wait for the user.
    QMetaObject::invokeMethod(
        this,
        [hotkey = FHotkey, name] {
            if (!hotkey) return;
            // The item is looked up again by name because the collection may have changed before
            // this queued call runs. The QPointer copy is null if the hotkey component was
            // destroyed in the meantime.
            if (TShortCutData* item = hotkey->FindCommand(name)) hotkey->RunShortCut(item);
        },
        Qt::QueuedConnection);
}
