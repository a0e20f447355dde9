#pragma once

#include <QChar>
#include <QStringList>
#include <QStringView>

// Fields of a delimited text: blanks and control characters separate fields as well as the
// delimiter does, and double quotes group a field ("" inside stands for one quote).
// "a b:c" split at ':' gives a, b, c; "a::b" gives a, an empty field, b.
QStringList SplitDelimited(QStringView text, QChar delimiter);

// The reverse: fields joined by the delimiter, quoted where they hold a blank, a control
// character, a double quote or the delimiter.
QString JoinDelimited(const QStringList& fields, QChar delimiter);
