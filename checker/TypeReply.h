#pragma once

#include <QString>
#include <QStringList>

// The lines of a reply: breaks are CR, LF or CR LF; a break at the end adds no empty line.
QStringList SplitLines(const QString& text);

// What the type script says about the caller: its public address and the script's clock.
struct TShowIpReply {
    QString Address;
    long double Time = 0; // seconds since 1970
};

// Raises EConvertError when a line is missing or the time is not a number.
TShowIpReply ParseShowIpReply(const QString& text);

// The script's verdict on a proxy. Marker is false when the first line is not the script's
// marker (a proxy's own page, say): then nothing else was read.
struct TTypeVerdict {
    bool Marker = false;
    QString Letters; // "t", "a", "e"
    QString Botnet;  // "b", "p" or nothing
    long double Ping = 0;
    bool Post = false;
};

// Raises EConvertError for an empty reply, missing lines or a ping that is not a number.
TTypeVerdict ParseTypeReply(const QString& text);
