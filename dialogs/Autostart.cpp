#include "dialogs/Autostart.h"

#include "platform/AtomicFile.h"
#include "platform/Exception.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

QString AutostartFileName() {
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QDir(config).filePath(QStringLiteral("autostart/tollvane.desktop"));
}

bool AutostartEnabled() {
    return QFileInfo::exists(AutostartFileName());
}

// Quoted always, so blanks and other reserved characters in the path need no case of their
// own; inside the quotes " ` $ \ take a backslash, and a desktop entry's string escaping then
// doubles every backslash. "%" would start a field code.
QString DesktopExecValue(const QString& executable) {
    QString quoted;
    for (QChar c : executable) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') quoted += u'\\';
        quoted += c;
    }
    quoted.replace(u'\\', QStringLiteral("\\\\"));
    quoted.replace(u'%', QStringLiteral("%%"));
    return u'"' + quoted + u'"';
}

void SetAutostart(bool enabled, const QString& executable) {
    const QString file = AutostartFileName();
    if (!enabled) {
        if (QFile::exists(file) && !QFile::remove(file))
            throw EStreamError(QStringLiteral("Cannot remove %1").arg(file));
        return;
    }
    if (!QDir().mkpath(QFileInfo(file).path()))
        throw EStreamError(QStringLiteral("Cannot create %1").arg(QFileInfo(file).path()));
    const QString entry = QStringLiteral("[Desktop Entry]\n"
                                         "Type=Application\n"
                                         "Name=Tollvane\n"
                                         "Comment=Browse the web through public HTTP proxies\n"
                                         "Exec=%1\n"
                                         "Icon=tollvane\n"
                                         "Terminal=false\n"
                                         "X-GNOME-Autostart-enabled=true\n")
                              .arg(DesktopExecValue(executable));
    WriteFileAtomically(file, entry.toUtf8());
}
