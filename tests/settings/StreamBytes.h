#pragma once

// Small builders for hand-written component streams.

#include <QByteArray>
#include <QString>
#include <initializer_list>
#include <ostream>
#include <string_view>

// Readable failure messages for texts.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace sb {

inline QByteArray Hex(const char* hex) {
    return QByteArray::fromHex(hex);
}

// Length byte, then the bytes.
inline QByteArray Str(std::string_view s) {
    return char(s.size()) + QByteArray(s.data(), qsizetype(s.size()));
}

inline QByteArray Entry(std::string_view name, const QByteArray& value) {
    return Str(name) + value;
}

inline QByteArray Join(std::initializer_list<QByteArray> parts) {
    QByteArray out;
    for (const QByteArray& p : parts)
        out += p;
    return out;
}

inline QByteArray Header(std::string_view className = "TProgramConfig",
                         std::string_view name = "") {
    return "TPF0" + Str(className) + Str(name);
}

// A whole stream of a configuration with these entries.
inline QByteArray Stream(const QByteArray& entries) {
    return Header() + entries + Hex("0000");
}

// Floats as tag 05 and ten bytes of 80-bit extended.
inline const QByteArray kMinusOne = Hex("05 00 00 00 00 00 00 00 80 FF BF");
inline const QByteArray kOne = Hex("05 00 00 00 00 00 00 00 80 FF 3F");
inline const QByteArray kTwoAndHalf = Hex("05 00 00 00 00 00 00 00 A0 00 40");

inline QByteArray ShortText(std::string_view s) {
    return Hex("06") + Str(s);
}
inline QByteArray Ident(std::string_view s) {
    return Hex("07") + Str(s);
}

// Tag 12: count of UTF-16 code units, then the units.
inline QByteArray WideText(const QString& s) {
    QByteArray out = Hex("12");
    const quint32 n = quint32(s.size());
    out.append(reinterpret_cast<const char*>(&n), 4);
    out.append(reinterpret_cast<const char*>(s.utf16()), 2 * s.size());
    return out;
}

inline QByteArray Utf8Text(const QString& s) {
    const QByteArray u = s.toUtf8();
    const quint32 n = quint32(u.size());
    return Hex("14") + QByteArray(reinterpret_cast<const char*>(&n), 4) + u;
}

} // namespace sb
