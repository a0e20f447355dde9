#pragma once

#include <QString>
#include <optional>

// "Tollvane 3.1.0".
QString VersionText();

// The text `--help` prints: what the program is and its options.
QString HelpText();

// `--version` and `--help` (also `-v`, `-h`) print their text on stdout and end the program
// with 0 before anything starts. Other arguments are left to the program.
std::optional<int> HandleInfoOption(int argc, char** argv);
