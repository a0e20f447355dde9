#pragma once

#include <QByteArray>
#include <QString>

// Replaces a file's content through a temporary file in the same folder and a rename, so a
// crash never leaves half a file; an existing file keeps its permissions. Raises
// EStreamError when the file cannot be written.
void WriteFileAtomically(const QString& fileName, const QByteArray& content);
