#pragma once

#include <QByteArray>
#include <QString>

// A Firefox prefs.js held whole in memory: lines re-joined with CR LF, preferences found by
// their quoted name and changed in place or appended as user_pref lines.
class TPrefsText {
public:
    TPrefsText() = default;
    explicit TPrefsText(const QByteArray& fileContent);

    // Raises EStreamError when the file cannot be read or written, or is no UTF-8 text.
    static TPrefsText Load(const QString& fileName);
    void Save(const QString& fileName) const;

    bool Read(const QString& name, QString& value) const;
    // False, changing nothing, when a found preference has no "," or ")" after its name.
    bool Write(const QString& name, const QString& value);
    // Removes the line that holds the preference, if any.
    void Remove(const QString& name);
    // Whether the text ends with an empty line, and taking such lines away.
    bool EndsWithEmptyLine() const;
    void DropEmptyLinesAtEnd();

    const QByteArray& Text() const { return FText; }

private:
    qsizetype FindName(const QString& name) const;
    // The "," and ")" of a found preference, both on its line; false when one is missing.
    bool FindValue(const QString& name, qsizetype& comma, qsizetype& close) const;

    QByteArray FText;
    bool FIsText = true; // the content as read was UTF-8 text
};
