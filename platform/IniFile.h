#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// An INI file edited the way the classic profile functions do it: section and key names
// compare without case and without surrounding blanks, the first of duplicate lines wins,
// a key is changed in place or appended to its section (the section appended when missing),
// and every other line stays byte for byte. UTF-8 and UTF-16 (with its byte-order mark) files
// are read and written back in their own encoding. Each write replaces the file atomically.
// A file that is not text in its encoding (binary garbage, broken UTF-16) is never written:
// rewriting it would change bytes the user never asked us to touch.
class TIniFile {
public:
    explicit TIniFile(QString fileName);

    const QString& FileName() const { return FFileName; }
    bool FileExists() const;

    bool ValueExists(const QString& section, const QString& key) const;
    QString ReadString(const QString& section, const QString& key, const QString& def) const;
    int ReadInteger(const QString& section, const QString& key, int def) const;

    // Both raise EStreamError when the file cannot be written or is no text.
    void WriteString(const QString& section, const QString& key, const QString& value);
    void DeleteKey(const QString& section, const QString& key);

    // Section names in file order, each once.
    QStringList Sections() const;

private:
    struct Line {
        QByteArray text; // without its line end
        QByteArray end;  // "\r\n", "\n" or empty for a last line without one
    };

    void Load() const;
    void Save() const;
    QByteArray Decode(const QByteArray& bytes) const;
    QByteArray Encode(const QByteArray& utf8) const;
    int FindSection(const QString& section) const;
    int FindKey(int sectionLine, const QString& key) const;
    int LastLineOfSection(int sectionLine) const;
    QByteArray NewLineEnd() const;

    QString FFileName;
    mutable QList<Line> FLines;
    mutable QByteArray FBom;
    mutable bool FUtf16 = false;
    mutable bool FLoaded = false;
    mutable bool FText = true; // the file as read decodes and encodes back unchanged
};
