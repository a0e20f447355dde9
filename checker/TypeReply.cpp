/*
 * Parses the text replies of the type script. SplitLines cuts a reply into lines, and the two
 * parsers read fixed line positions from the result. Each parser checks the line count before
 * indexing, so a short reply raises EConvertError instead of reading past the list. Number lines
 * go through fmt::ToFloat.
 */
#include "checker/TypeReply.h"

#include "platform/Exception.h"
#include "platform/Format.h"

namespace {

const QString kMarker = QStringLiteral("Qm7rTz2KpLw9VxNa");
constexpr int kTypeLines = 5;

void NeedLines(const QStringList& lines, int count) {
    if (lines.size() < count)
        throw EConvertError(
            QStringLiteral("The reply has %1 lines, %2 needed").arg(lines.size()).arg(count));
}

} // namespace

QStringList SplitLines(const QString& text) {
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n') continue;
        lines.append(text.mid(start, i - start));
        // A CR directly followed by LF counts as one break: the LF is skipped so that it does not
        // end an extra empty line. For example, "a\r\nb\n" gives "a" and "b".
        if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n') ++i;
        start = i + 1;
    }
    // Text after the last break becomes the final line. A trailing break leaves start equal to n,
    // so it adds no empty line.
    if (start < n) lines.append(text.mid(start));
    return lines;
}

TShowIpReply ParseShowIpReply(const QString& text) {
    const QStringList lines = SplitLines(text);
    NeedLines(lines, 2);
    return {lines[0], fmt::ToFloat(lines[1])};
}

TTypeVerdict ParseTypeReply(const QString& text) {
    const QStringList lines = SplitLines(text);
    NeedLines(lines, 1);
    TTypeVerdict verdict;
    // Any first line other than the marker returns a verdict with Marker false, even when the
    // reply has fewer than five lines.
    if (lines[0] != kMarker) return verdict;
    NeedLines(lines, kTypeLines);
    verdict.Marker = true;
    verdict.Letters = lines[1];
    verdict.Botnet = lines[2];
    verdict.Ping = fmt::ToFloat(lines[3]);
    // Post is true when the fifth line contains a lowercase y anywhere in it.
    verdict.Post = lines[4].contains(u'y');
    return verdict;
}
