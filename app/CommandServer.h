#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QLocalServer;
class QLocalSocket;
class TKSHotkey;

// The per-user socket through which `--command NAME` reaches the running copy: one line with
// the name of a hotkey, answered by one line.
QString CommandSocketPath(bool create);
inline constexpr char kCommandDelivered[] = "ok";
inline constexpr char kCommandUnknown[] = "unknown";
inline constexpr int kCommandLineCap = 256; // a longer line is no command of ours

// Takes the names of a hotkey component's combinations as commands and runs their handlers
// as the keys would, with the component as sender. Meant for desktops where no program may
// grab keys: the user binds `--command NAME` to keys in the desktop's own settings.
class TCommandServer : public QObject {
    Q_OBJECT
public:
    explicit TCommandServer(TKSHotkey* hotkey, QObject* parent = nullptr);
    ~TCommandServer() override;

    // Starts taking commands on the per-user socket. False when another copy already takes
    // them or the socket cannot be made owner-only. A socket left behind by a copy that was
    // killed is taken over.
    bool Listen();
    void Close();
    bool IsListening() const;

private:
    void Accept();
    void Read(QLocalSocket* client);
    void Answer(QLocalSocket* client, const QByteArray& line);

    QPointer<TKSHotkey> FHotkey;
    QLocalServer* FServer;
};
