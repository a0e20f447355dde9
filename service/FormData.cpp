#include "service/FormData.h"

#include <QByteArrayList>

namespace {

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

// True when the part's head names the field, as name="..." of its Content-Disposition.
bool NamesField(const QByteArray& head, const QByteArray& name) {
    for (const QByteArray& line : head.split('\n')) {
        const QByteArray l = line.trimmed();
        if (l.toLower().startsWith("content-disposition:") && l.contains("; name=\"" + name + '"'))
            return true;
    }
    return false;
}

} // namespace

QByteArray FormDataField(const QByteArray& contentType, const QByteArray& body,
                         const QByteArray& name) {
    const QByteArray boundary = Boundary(contentType);
    if (boundary.isEmpty()) return {};
    const QByteArray delimiter = "--" + boundary;
    qsizetype at = body.indexOf(delimiter);
    while (at >= 0) {
        const qsizetype partStart = at + delimiter.size();
        if (body.mid(partStart, 2) == "--") break; // closing delimiter
        const qsizetype next = body.indexOf("\r\n" + delimiter, partStart);
        if (next < 0) break;
        const QByteArray part = body.mid(partStart, next - partStart);
        const qsizetype headEnd = part.indexOf("\r\n\r\n");
        if (headEnd >= 0 && NamesField(part.left(headEnd), name)) {
            const QByteArray value = part.mid(headEnd + 4);
            return value.isNull() ? QByteArray("") : value;
        }
        at = next + 2;
    }
    return {};
}
