#pragma once

#include <QByteArray>
#include <QString>

// Replaces a file's content through a temporary file in the same folder and a rename, so a
// crash never leaves half a file; an existing file keeps its permissions. Raises
// EStreamError when the file cannot be written.
void WriteFileAtomically(const QString& fileName, const QByteArray& content);

// Valid UTF-8 without NUL bytes: what a browser's or the desktop's settings file holds.
bool IsUtf8Text(const QByteArray& bytes);

// WriteFileAtomically for an edited text file. One that was no such text when read is left as
// it is (EStreamError), since what was kept of it could not be written back byte for byte.
void WriteTextFileAtomically(const QString& fileName, const QByteArray& content, bool readAsText);
