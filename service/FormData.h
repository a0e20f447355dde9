#pragma once

#include <QByteArray>
#include <QHash>

// The value of one field of a multipart/form-data body, or a null array when the body has no
// such field (or is no form). contentType is the request's Content-Type header value.
QByteArray FormDataField(const QByteArray& contentType, const QByteArray& body,
                         const QByteArray& name);

// Every field of the body at once (the first of each name), for readers of many fields.
QHash<QByteArray, QByteArray> FormDataFields(const QByteArray& contentType, const QByteArray& body);
