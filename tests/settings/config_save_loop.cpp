// Saves one of two large settings in turn into one file, through the program's own save,
// until it is killed. Usage: config_save_loop FILE FIRST-VARIANT
// Writes one byte to stdout once both are built, so the caller knows saving has begun.

#include "LargeConfig.h"

#include <QString>
#include <cstdlib>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    const QString file = QString::fromLocal8Bit(argv[1]);
    TProgramConfig first(kEnglish), second(kEnglish);
    FillLargeConfig(first, 0);
    FillLargeConfig(second, 1);
    TProgramConfig* configs[2] = {&first, &second};
    int next = std::atoi(argv[2]) == 1 ? 1 : 0;
    if (::write(1, "r", 1) != 1) return 1;
    for (;;) {
        configs[next]->SaveToFile(file, 0);
        next = 1 - next;
    }
}
