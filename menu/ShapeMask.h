#pragma once

#include <QImage>
#include <QRegion>

// The pixels of a 32-bit image whose alpha is at least `minAlpha`. Without a compositing
// manager a translucent window shows its transparent pixels black and its faint ones nearly
// so; shaping the window to the region of its solid pixels keeps its rounded corners.
QRegion VisibleRegion(const QImage& image, int minAlpha = 1);
