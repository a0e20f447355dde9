#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

// The text in which a browser's or the desktop's whole proxy state is kept until it is given
// back. Only this program reads it, so it may carry more than a plain "host:port": every
// value that pointing the browser at the relay changes, and whether each one existed.
namespace saved_state {

QString Encode(QJsonObject state);
// nullopt for a plain server text (an older backup or a user's own value).
std::optional<QJsonObject> Decode(const QString& text);

// A value that may be absent: null in the saved form.
QJsonValue Optional(bool exists, const QString& value);

} // namespace saved_state
