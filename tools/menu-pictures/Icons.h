#pragma once

#include <QImage>
#include <QString>

// The ten 22 x 22 menu icons, drawn as simple glyphs; `name` is the icon's resource name.
QImage DrawMenuIcon(const QString& name);
