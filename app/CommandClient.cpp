/*
 * Client side of the command socket. HandleCommandOption finds a --command argument, and
 * RunCommandOption turns the result of SendCommand into a stderr line and an exit code.
 * SendCommand checks the line and connects to the per-user socket without creating its folder. It
 * then writes one newline-ended line and reads one line back, matching it against the answer words
 * shared with CommandServer.
 */
#include "app/CommandClient.h"
#include "app/CommandServer.h"
#include "app/MainHotkeys.h"

#include <QCoreApplication>
#include <QLocalSocket>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

constexpr int kConnectTimeoutMs = 2000;
constexpr int kAnswerTimeoutMs = 5000;

// A line the server would refuse anyway never leaves the program.
bool CanBeSent(const QByteArray& line) {
    // A newline, carriage return or NUL inside the name would split or cut the line the server
    // reads, so such names are refused here and reported as unknown.
    if (line.isEmpty() || line.size() > kCommandLineCap) return false;
    for (char c : line)
        if (c == '\n' || c == '\r' || c == '\0') return false;
    return true;
}

QByteArray ReadAnswer(QLocalSocket& socket) {
    // Waits until a whole answer line is buffered or more than kCommandLineCap bytes have arrived.
    // A timeout or a closed socket breaks out of the loop, and the empty or partial read that
    // follows matches neither answer word, so it ends as crNoRunningCopy.
    while (!socket.canReadLine() && socket.bytesAvailable() <= kCommandLineCap)
        if (!socket.waitForReadyRead(kAnswerTimeoutMs)) break;
    return socket.readLine(kCommandLineCap + 1).trimmed();
}

void Say(const QString& text) {
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

} // namespace

TCommandResult SendCommand(const QString& name) {
    const QByteArray line = name.toUtf8();
    if (!CanBeSent(line)) return TCommandResult::crUnknownCommand;
    const QString path = CommandSocketPath(false);
    if (path.isEmpty()) return TCommandResult::crNoRunningCopy;
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(kConnectTimeoutMs)) return TCommandResult::crNoRunningCopy;
    socket.write(line + '\n');
    socket.waitForBytesWritten(kConnectTimeoutMs);
    const QByteArray answer = ReadAnswer(socket);
    if (answer == kCommandDelivered) return TCommandResult::crDelivered;
    if (answer == kCommandUnknown) return TCommandResult::crUnknownCommand;
    return TCommandResult::crNoRunningCopy; // it went away without taking the command
}

int RunCommandOption(const QString& name) {
    switch (SendCommand(name)) {
    case TCommandResult::crDelivered:
        return 0;
    case TCommandResult::crNoRunningCopy:
        Say(QStringLiteral("Tollvane: no running copy took the command \"%1\".").arg(name));
        return 1;
    case TCommandResult::crUnknownCommand:
        Say(QStringLiteral("Tollvane: unknown command \"%1\"; the commands are %2.")
                .arg(name, MainHotkeyCommands().join(QStringLiteral(", "))));
        return 2;
    }
    // Reached only with a value outside the three enumerators.
    return 1;
}

std::optional<int> HandleCommandOption(int argc, char** argv) {
    static const char kOption[] = "--command";
    const size_t optionLength = std::strlen(kOption);
    for (int i = 1; i < argc; ++i) {
        const char* name = nullptr;
        // The first --command or --command=NAME wins. A bare --command as the last argument gives
        // an empty name, which SendCommand refuses, so the run ends with code 2.
        if (std::strcmp(argv[i], kOption) == 0)
            name = i + 1 < argc ? argv[i + 1] : "";
        else if (std::strncmp(argv[i], kOption, optionLength) == 0 && argv[i][optionLength] == '=')
            name = argv[i] + optionLength + 1;
        if (!name) continue;
        // Sockets want an application object; a plain one, no display is needed.
        std::unique_ptr<QCoreApplication> app;
        // The object is made only when none exists, and it is destroyed when this function
        // returns, after the command has been sent and answered.
        if (!QCoreApplication::instance()) app = std::make_unique<QCoreApplication>(argc, argv);
        return RunCommandOption(QString::fromLocal8Bit(name));
    }
    return std::nullopt;
}
