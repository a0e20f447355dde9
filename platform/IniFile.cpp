/*
 * Keeps an INI file as a list of raw UTF-8 lines, each with its own line end, and edits them in
 * place. Every public call first runs Load, which rereads the file unless it is a Qt resource
 * already read. Load turns a UTF-16 file, or one with a UTF-8 mark, into plain UTF-8 lines and
 * notes how to encode them back. Lookups scan the lines with the helpers below. WriteString and
 * DeleteKey change the list, then Save joins the lines, encodes them again and hands them to the
 * atomic writer along with Load's text flag.
 */
#include "platform/IniFile.h"

#include "platform/AtomicFile.h"
#include "platform/Exception.h"

#include <QFile>
#include <QFileInfo>

namespace {

// Text after the ']' is ignored, so "[Main] ; note" is a section line.
bool IsSectionLine(const QByteArray& line) {
    const QByteArray t = line.trimmed();
    return t.startsWith('[') && t.contains(']');
}

// Takes the text between the '[' and the first ']', trimmed; "[ Main ] x" gives "Main".
QString SectionName(const QByteArray& line) {
    const QByteArray t = line.trimmed();
    return QString::fromUtf8(t.mid(1, t.indexOf(']') - 1)).trimmed();
}

bool SameName(const QString& a, const QString& b) {
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

// A key line's name; empty for comments and lines without "=".
QString KeyName(const QByteArray& line) {
    const QByteArray t = line.trimmed();
    if (t.startsWith(';') || t.startsWith('#')) return {};
    // A line whose first character is '=', or that has no '=', gets an empty name.
    const int eq = t.indexOf('=');
    return eq <= 0 ? QString() : QString::fromUtf8(t.left(eq)).trimmed();
}

// Takes everything after the first '=', trimmed, so "Path = a=b " reads as "a=b".
QByteArray KeyValue(const QByteArray& line) {
    return line.mid(line.indexOf('=') + 1).trimmed();
}

// Writes no blanks around '='; ("Port", "80") gives "Port=80".
QByteArray KeyLine(const QString& key, const QString& value) {
    return key.toUtf8() + '=' + value.toUtf8();
}

} // namespace

TIniFile::TIniFile(QString fileName) : FFileName(std::move(fileName)) {}

bool TIniFile::FileExists() const {
    return QFileInfo(FFileName).isFile();
}

void TIniFile::Load() const {
    // A file built into the program never changes: read it once. Any other file is read
    // afresh each time, since a browser or the user may have rewritten it meanwhile.
    if (FLoaded && FFileName.startsWith(QStringLiteral(":/"))) return;
    // The state is reset before opening, so a missing or unreadable file loads as empty, with no
    // mark, as UTF-8 and as text.
    FLoaded = true;
    FLines.clear();
    QFile file(FFileName);
    FBom.clear();
    FUtf16 = false;
    FText = true;
    if (!file.open(QIODevice::ReadOnly)) return;
    const QByteArray raw = file.readAll();
    const QByteArray all = Decode(raw);
    // True only when the decoded bytes pass IsUtf8Text and encoding them again gives exactly the
    // bytes that were read.
    FText = IsUtf8Text(all) && Encode(all) == raw;
    qsizetype start = 0;
    while (start < all.size()) {
        const qsizetype nl = all.indexOf('\n', start);
        Line line;
        if (nl < 0) {
            line.text = all.mid(start);
            start = all.size();
        } else {
            line.text = all.mid(start, nl - start);
            line.end = "\n";
            start = nl + 1;
        }
        // A '\r' moves into the line end only when a '\n' follows it; a lone '\r' at the end of a
        // last line stays in its text.
        if (line.text.endsWith('\r') && !line.end.isEmpty()) {
            line.text.chop(1);
            line.end = "\r\n";
        }
        FLines.append(line);
    }
}

void TIniFile::Save() const {
    QByteArray all;
    for (const Line& line : FLines)
        all += line.text + line.end;
    // Load's text flag is passed along with the bytes, so a file that did not round-trip is not
    // rewritten as text.
    WriteTextFileAtomically(FFileName, Encode(all), FText);
}

// The lines are handled as UTF-8; a file that came as UTF-16 goes back as UTF-16, and a
// byte-order mark stays where it was.
QByteArray TIniFile::Decode(const QByteArray& bytes) const {
    // After the mark, byte pairs are read as UTF-16 code units. An odd last byte is dropped by the
    // division, so such a file fails the round-trip check in Load.
    if (bytes.startsWith("\xFF\xFE")) {
        FBom = "\xFF\xFE";
        FUtf16 = true;
        const QByteArray body = bytes.mid(2);
        return QString::fromUtf16(reinterpret_cast<const char16_t*>(body.constData()),
                                  body.size() / 2)
            .toUtf8();
    }
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        FBom = "\xEF\xBB\xBF";
        return bytes.mid(3);
    }
    return bytes;
}

QByteArray TIniFile::Encode(const QByteArray& utf8) const {
    if (!FUtf16) return FBom + utf8;
    const QString text = QString::fromUtf8(utf8);
    return FBom + QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

int TIniFile::FindSection(const QString& section) const {
    for (int i = 0; i < FLines.size(); ++i)
        if (IsSectionLine(FLines[i].text) && SameName(SectionName(FLines[i].text), section))
            return i;
    return -1;
}

// The search stops at the next section line, so a key matches only within its own section, and the
// first match wins.
int TIniFile::FindKey(int sectionLine, const QString& key) const {
    for (int i = sectionLine + 1; i < FLines.size() && !IsSectionLine(FLines[i].text); ++i)
        if (SameName(KeyName(FLines[i].text), key)) return i;
    return -1;
}

// The last non-blank line of a section, so that a new key goes before the blank lines that
// separate it from the next section.
int TIniFile::LastLineOfSection(int sectionLine) const {
    // For the lines "[A]", "x=1", "", "[B]" this gives the index of "x=1"; a section without keys
    // gives the section line itself.
    int last = sectionLine;
    for (int i = sectionLine + 1; i < FLines.size() && !IsSectionLine(FLines[i].text); ++i)
        if (!FLines[i].text.trimmed().isEmpty()) last = i;
    return last;
}

QByteArray TIniFile::NewLineEnd() const {
    // New lines take the line end of the file's first line; an empty file gets "\n".
    return !FLines.isEmpty() && FLines.first().end == "\r\n" ? "\r\n" : "\n";
}

bool TIniFile::ValueExists(const QString& section, const QString& key) const {
    Load();
    const int s = FindSection(section);
    return s >= 0 && FindKey(s, key) >= 0;
}

QString TIniFile::ReadString(const QString& section, const QString& key, const QString& def) const {
    Load();
    const int s = FindSection(section);
    const int k = s < 0 ? -1 : FindKey(s, key);
    return k < 0 ? def : QString::fromUtf8(KeyValue(FLines[k].text));
}

int TIniFile::ReadInteger(const QString& section, const QString& key, int def) const {
    bool ok = false;
    // A missing key, an empty value or a value that is not a number gives def.
    const int value = ReadString(section, key, QString()).toInt(&ok);
    return ok ? value : def;
}

void TIniFile::WriteString(const QString& section, const QString& key, const QString& value) {
    Load();
    const QByteArray end = NewLineEnd();
    int s = FindSection(section);
    if (s < 0) {
        // A last line without a line end gets one before anything is appended after it.
        if (!FLines.isEmpty() && FLines.last().end.isEmpty()) FLines.last().end = end;
        FLines.append({'[' + section.toUtf8() + ']', end});
        s = int(FLines.size()) - 1;
    }
    const int k = FindKey(s, key);
    if (k >= 0) {
        FLines[k].text = KeyLine(key, value);
    } else {
        const int after = LastLineOfSection(s);
        // A key appended after the last line of the file needs that line to end first.
        if (FLines[after].end.isEmpty()) FLines[after].end = end;
        FLines.insert(after + 1, {KeyLine(key, value), end});
    }
    Save();
}

void TIniFile::DeleteKey(const QString& section, const QString& key) {
    Load();
    const int s = FindSection(section);
    const int k = s < 0 ? -1 : FindKey(s, key);
    // A missing section or key changes nothing and skips the save.
    if (k < 0) return;
    FLines.removeAt(k);
    Save();
}

QStringList TIniFile::Sections() const {
    Load();
    QStringList names;
    for (const Line& line : FLines)
        if (IsSectionLine(line.text)) {
            const QString name = SectionName(line.text);
            // Names compare as in FindSection, so "[Main]" and "[ main ]" are listed once, under
            // the first spelling.
            bool seen = false;
            for (const QString& n : names)
                seen = seen || SameName(n, name);
            if (!seen) names << name;
        }
    return names;
}
