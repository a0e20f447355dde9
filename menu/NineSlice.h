#pragma once

#include "menu/BorderWidths.h"

#include <QImage>
#include <QRect>

class QPainter;

// Draws `picture` into `target` keeping its four corners (sized by `border`) as they are and
// stretching the edges along their length and the centre, blending with per-pixel alpha.
void DrawNineSlice(QPainter& painter, const QRect& target, const QImage& picture,
                   const TBorderWidths& border);
