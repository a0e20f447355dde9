#include "browsers/PrefsText.h"

#include "platform/AtomicFile.h"
#include "platform/Exception.h"

#include <QFile>

namespace {

// Integers stand bare, everything else in double quotes.
QByteArray PrefValue(const QString& value) {
    bool isInteger = false;
    value.toLongLong(&isInteger);
    return isInteger ? value.toUtf8() : '"' + value.toUtf8() + '"';
}

QByteArray QuotedName(const QString& name) {
    return name.toUtf8() + '"';
}

} // namespace

// Every line, whatever ended it (CR, LF or CR LF), gets CR LF; so does a last line without
// a line end.
TPrefsText::TPrefsText(const QByteArray& content)
    : FIsText(IsUtf8Text(content)) {
    qsizetype start = 0;
    while (start < content.size()) {
        qsizetype end = start;
        while (end < content.size() && content[end] != '\r' && content[end] != '\n')
            ++end;
        FText += content.mid(start, end - start) + "\r\n";
        if (end < content.size() && content[end] == '\r') ++end;
        if (end < content.size() && content[end] == '\n') ++end;
        start = end;
    }
}

TPrefsText TPrefsText::Load(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EStreamError(QStringLiteral("Cannot open %1: %2").arg(fileName, file.errorString()));
    return TPrefsText(file.readAll());
}

// Firefox writes its preferences as UTF-8 text. Anything else, as it was read, is no prefs.js
// we understand, and what we saved of it could not be written back byte for byte.
void TPrefsText::Save(const QString& fileName) const {
    WriteTextFileAtomically(fileName, FText, FIsText);
}

qsizetype TPrefsText::FindName(const QString& name) const {
    return FText.indexOf(QuotedName(name));
}

// Keeping to the preference's own line means a malformed line fails instead of taking its
// value from the next preference.
bool TPrefsText::FindValue(const QString& name, qsizetype& comma, qsizetype& close) const {
    const qsizetype at = FindName(name);
    if (at < 0) return false;
    qsizetype lineEnd = FText.indexOf("\r\n", at);
    if (lineEnd < 0) lineEnd = FText.size();
    comma = FText.indexOf(',', at + QuotedName(name).size());
    if (comma < 0 || comma > lineEnd) return false;
    close = FText.indexOf(')', comma + 1);
    return close >= 0 && close < lineEnd;
}

bool TPrefsText::Read(const QString& name, QString& value) const {
    qsizetype comma = 0, close = 0;
    if (!FindValue(name, comma, close)) return false;
    QByteArray raw = FText.mid(comma + 1, close - comma - 1).trimmed();
    value = QString::fromUtf8(raw.replace('"', QByteArray()));
    return true;
}

bool TPrefsText::Write(const QString& name, const QString& value) {
    if (FindName(name) < 0) {
        FText += "\r\nuser_pref(\"" + QuotedName(name) + ", " + PrefValue(value) + ");";
        return true;
    }
    qsizetype comma = 0, close = 0;
    if (!FindValue(name, comma, close)) return false;
    FText = FText.left(comma + 1) + ' ' + PrefValue(value) + FText.mid(close);
    return true;
}

void TPrefsText::Remove(const QString& name) {
    const qsizetype at = FindName(name);
    if (at < 0) return;
    const qsizetype start = FText.lastIndexOf('\n', at) + 1;
    const qsizetype nl = FText.indexOf('\n', at);
    const qsizetype end = nl < 0 ? FText.size() : nl + 1;
    FText.remove(start, end - start);
    // An appended last line has no line end; drop the one before it instead.
    if (nl < 0 && FText.endsWith("\r\n")) FText.chop(2);
}

bool TPrefsText::EndsWithEmptyLine() const {
    return FText.endsWith("\r\n\r\n") || FText == "\r\n";
}

void TPrefsText::DropEmptyLinesAtEnd() {
    while (EndsWithEmptyLine())
        FText.chop(2);
}
