/*
 * Prints the version or the help text for the first --version, -v, --help or -h argument and gives
 * exit code 0. With none of these it gives no value, and the program goes on. The help lists the
 * hotkey command names from MainHotkeyCommands.
 */
#include "app/InfoOptions.h"

#include "app/MainHotkeys.h"

#include <cstdio>
#include <cstring>

QString VersionText() {
    // TOLLVANE_VERSION must be a string literal, joined to the prefix at compile time.
    return QStringLiteral("Tollvane " TOLLVANE_VERSION);
}

QString HelpText() {
    return QStringLiteral(
               "Usage: tollvane [OPTION]\n"
               "Tray program that points your browsers at a relay on 127.0.0.1:3128 and sends\n"
               "their traffic through the public HTTP proxy you choose.\n"
               "\n"
               "Without options it starts in the tray; only one copy runs per user.\n"
               "\n"
               "Options:\n"
               "  --command NAME  hand a hotkey's command to the running copy and end;\n"
               "                  NAME is one of:\n"
               "                  %1\n"
               "  --version       print the version and end\n"
               "  --help          print this help and end\n"
               "\n"
               "Environment: TOLLVANE_SERVICE_URL (the proxy-list service), TOLLVANE_TYPE_URL2,\n"
               "TOLLVANE_CHECK_SITES (the checker's test sites).\n")
        .arg(MainHotkeyCommands().join(QStringLiteral(", ")));
}

std::optional<int> HandleInfoOption(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        QString text;
        // Scanning stops at the first match, so '--help --version' prints only the help.
        if (!std::strcmp(arg, "--version") || !std::strcmp(arg, "-v"))
            text = VersionText() + QLatin1Char('\n');
        else if (!std::strcmp(arg, "--help") || !std::strcmp(arg, "-h"))
            text = HelpText();
        else
            continue;
        // The text is converted to the locale's encoding before writing.
        std::fputs(text.toLocal8Bit().constData(), stdout);
        return 0;
    }
    return std::nullopt;
}
