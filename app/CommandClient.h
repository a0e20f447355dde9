#pragma once

#include <QString>
#include <optional>

enum class TCommandResult { crDelivered, crNoRunningCopy, crUnknownCommand };

// Hands a command to the running copy over the per-user socket and waits for its answer;
// the command itself runs there afterwards.
TCommandResult SendCommand(const QString& name);

// `--command NAME`: sends the command and says on stderr what went wrong. The exit code:
// 0 delivered, 1 no running copy took it, 2 no such command.
int RunCommandOption(const QString& name);

// When the arguments are `--command NAME` or `--command=NAME`, runs it and gives the exit
// code; the program then ends without starting. Call it before the application object is made.
std::optional<int> HandleCommandOption(int argc, char** argv);
