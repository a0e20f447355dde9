/*
 * Encode adds a marker field and writes compact JSON. Decode accepts only a JSON object carrying
 * that marker, so plain server text or a user's own JSON gives nullopt.
 */
#include "platform/SavedState.h"

#include <QJsonDocument>

namespace {
const QString kMarker = QStringLiteral("tvn-saved");
}

namespace saved_state {

QString Encode(QJsonObject state) {
    state.insert(kMarker, 1);
    return QString::fromUtf8(QJsonDocument(state).toJson(QJsonDocument::Compact));
}

std::optional<QJsonObject> Decode(const QString& text) {
    // A quick reject without JSON parsing; text with a leading space also fails here.
    if (!text.startsWith(QLatin1Char('{'))) return std::nullopt;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    if (!doc.isObject() || !doc.object().contains(kMarker)) return std::nullopt;
    return doc.object();
}

QJsonValue Optional(bool exists, const QString& value) {
    // Null marks an absent value and lets Restore delete it, unlike an empty string.
    return exists ? QJsonValue(value) : QJsonValue(QJsonValue::Null);
}

} // namespace saved_state
