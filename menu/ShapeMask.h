#pragma once

#include <QImage>
#include <QRegion>

// The pixels of a premultiplied 32-bit image that are not fully transparent. Without a
// compositing manager a translucent window shows its transparent pixels black; shaping the
// window to this region keeps its rounded corners.
QRegion VisibleRegion(const QImage& image);
