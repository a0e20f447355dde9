#pragma once

#include <functional>

class TMainForm;

// The program from its command line to its end: the options that end at once, then the
// application with its main window until the window closes. `started` runs once the main
// window's start-up is done (test programs script the program through it). The exit code.
int RunProgram(int argc, char* argv[], const std::function<void(TMainForm&)>& started = {});
