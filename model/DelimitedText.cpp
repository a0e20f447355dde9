/*
 * Splits a text into fields and joins fields back into one text. SplitDelimited scans left to
 * right: a field that starts with a quote runs to the closing quote, with a doubled quote read as
 * one literal quote. Any other field runs up to the delimiter or any code at or below 32.
 * JoinDelimited quotes each field holding such a character, so that it stays one field when split.
 */
#include "model/DelimitedText.h"

namespace {
// Code 0 ends the text, as it does for the null-terminated strings this rule comes from.
bool IsBlank(QChar c) {
    return c.unicode() >= 1 && c.unicode() <= 32;
}
bool IsSeparator(QChar c, QChar delimiter) {
    return c == delimiter || c.unicode() <= 32;
}
} // namespace

QStringList SplitDelimited(QStringView text, QChar delimiter) {
    const qsizetype nul = text.indexOf(QChar(0));
    if (nul >= 0) text = text.left(nul);
    QStringList fields;
    const qsizetype n = text.size();
    qsizetype i = 0;
    auto skipBlanks = [&] {
        while (i < n && IsBlank(text[i]))
            ++i;
    };
    skipBlanks();
    while (i < n) {
        QString field;
        if (text[i] == u'"') {
            ++i;
            while (i < n) {
                if (text[i] == u'"') {
                    // Example: the quoted text "a""b" gives a"b.
                    if (i + 1 < n && text[i + 1] == u'"') {
                        field += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    // Text right after the closing quote, up to the next separator, becomes a new
                    // field rather than part of this one; a quote that is never closed takes the
                    // rest of the text.
                    break;
                }
                field += text[i++];
            }
        } else {
            const qsizetype start = i;
            while (i < n && !IsSeparator(text[i], delimiter))
                ++i;
            // Blanks after the field are skipped, so "a b" gives two fields, while "a::b" keeps an
            // empty field between the delimiters.
            field = text.mid(start, i - start).toString();
        }
        fields.append(field);
        skipBlanks();
        if (i < n && text[i] == delimiter) {
            // A delimiter at the very end adds a final empty field, so "a:" gives a and an empty
            // field; "a: " gives only a, because the delimiter is not last.
            if (i + 1 == n) fields.append(QString());
            ++i;
            skipBlanks();
        }
    }
    return fields;
}

QString JoinDelimited(const QStringList& fields, QChar delimiter) {
    QString out;
    for (qsizetype f = 0; f < fields.size(); ++f) {
        if (f > 0) out += delimiter;
        const QString& field = fields[f];
        bool quote = false;
        for (QChar c : field)
            if (c.unicode() <= 32 || c == u'"' || c == delimiter) {
                quote = true;
                break;
            }
        if (!quote) {
            out += field;
            continue;
        }
        out += u'"';
        for (QChar c : field) {
            if (c == u'"') out += u'"';
            out += c;
        }
        out += u'"';
    }
    return out;
}
