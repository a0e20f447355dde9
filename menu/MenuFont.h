#pragma once

#include <QColor>
#include <QFont>

// A font with its colour, the form in which the menu takes its four fonts. The menu keeps a
// pointer to the object it was given, so one font can serve a menu and all its submenus.
struct TMenuFont {
    QFont Font;
    QColor Color = Qt::black;
};
