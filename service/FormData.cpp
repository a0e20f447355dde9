/*
 * Reads text fields out of a multipart/form-data body. Boundary takes the boundary from the
 * Content-Type. ForEachPart walks the body from one delimiter to the next and hands each named
 * part's value to a callback. FormDataField stops at the first match, and FormDataFields keeps the
 * first value of each name.
 */
#include "service/FormData.h"

#include <QByteArrayList>

namespace {

// Both the media type and the boundary= key match case-insensitively. mid(9) skips "boundary=" and
// surrounding quotes are dropped, so multipart/form-data; boundary="ab" gives ab.
QByteArray Boundary(const QByteArray& contentType) {
    const QByteArrayList params = contentType.split(';');
    if (params.isEmpty() || params.first().trimmed().toLower() != "multipart/form-data") return {};
    for (const QByteArray& param : params) {
        const QByteArray p = param.trimmed();
        if (!p.toLower().startsWith("boundary=")) continue;
        QByteArray value = p.mid(9);
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        return value;
    }
    return {};
}

// The field name of a part's head, from name="..." of its Content-Disposition; null when none.
QByteArray FieldName(const QByteArray& head) {
    for (const QByteArray& line : head.split('\n')) {
        const QByteArray l = line.trimmed();
        if (!l.toLower().startsWith("content-disposition:")) continue;
        // Only the exact text ; name=" matches, so a filename="..." parameter is never taken for
        // the name. An empty name comes back as an empty, non-null array.
        const qsizetype at = l.indexOf("; name=\"");
        if (at < 0) continue;
        const qsizetype start = at + 8;
        const qsizetype end = l.indexOf('"', start);
        if (end >= 0) return end == start ? QByteArray("") : l.mid(start, end - start);
    }
    return {};
}

// Calls found(name, value) for each part, in order, until it returns false.
template <class F>
void ForEachPart(const QByteArray& contentType, const QByteArray& body, F found) {
    const QByteArray boundary = Boundary(contentType);
    if (boundary.isEmpty()) return;
    const QByteArray delimiter = "--" + boundary;
    const QByteArray nextDelimiter = "\r\n" + delimiter;
    qsizetype at = body.indexOf(delimiter);
    while (at >= 0) {
        const qsizetype partStart = at + delimiter.size();
        if (body.mid(partStart, 2) == "--") break; // closing delimiter
        // A part's value ends at the CRLF before the next delimiter, so a part with no later
        // delimiter is dropped.
        const qsizetype next = body.indexOf(nextDelimiter, partStart);
        if (next < 0) break;
        const qsizetype headEnd = body.indexOf("\r\n\r\n", partStart);
        // A part whose head has no blank line before the next delimiter is skipped.
        if (headEnd >= 0 && headEnd < next) {
            const QByteArray name = FieldName(body.mid(partStart, headEnd - partStart));
            const QByteArray value = body.mid(headEnd + 4, next - headEnd - 4);
            // An empty value that may be null is turned into an empty, non-null array, so callers
            // can tell an empty field from a missing one.
            if (!name.isNull() && !found(name, value.isNull() ? QByteArray("") : value)) return;
        }
        // Skips the CRLF, so at points at the "--" of the next delimiter.
        at = next + 2;
    }
}

} // namespace

QByteArray FormDataField(const QByteArray& contentType, const QByteArray& body,
                         const QByteArray& name) {
    QByteArray result;
    ForEachPart(contentType, body, [&](const QByteArray& n, const QByteArray& value) {
        if (n != name) return true;
        result = value;
        return false;
    });
    return result;
}

QHash<QByteArray, QByteArray> FormDataFields(const QByteArray& contentType,
                                             const QByteArray& body) {
    QHash<QByteArray, QByteArray> fields;
    ForEachPart(contentType, body, [&](const QByteArray& name, const QByteArray& value) {
        if (!fields.contains(name)) fields.insert(name, value);
        return true;
    });
    return fields;
}
