/*
 * Draws a picture into a rectangle as a three-by-three grid. BandsOf splits one axis of both the
 * target and the picture into a first border band, a middle band and a last border band.
 * DrawNineSlice pairs each row band with each column band and draws the nine pieces, so the
 * corners keep their pixel size and only the middle bands are scaled.
 */
#include "menu/NineSlice.h"

#include <QPainter>

#include <array>

namespace {

// Start and length of the three bands along one axis of the target and of the picture.
struct TBands {
    std::array<int, 3> targetStart;
    std::array<int, 3> targetLength;
    std::array<int, 3> sourceStart;
    std::array<int, 3> sourceLength;
};

// Example: targetStart 10, targetLength 100, sourceLength 30, first 8, last 6 gives target starts
// 10, 18, 104 with lengths 8, 86, 6, and source starts 0, 8, 24 with lengths 8, 16, 6.
TBands BandsOf(int targetStart, int targetLength, int sourceLength, int first, int last) {
    // Clamped to 0, so a picture or target narrower than both borders gets an empty middle band
    // rather than a negative one; the border bands keep their full widths.
    const int middleSource = qMax(sourceLength - first - last, 0);
    const int middleTarget = qMax(targetLength - first - last, 0);
    return {{targetStart, targetStart + first, targetStart + targetLength - last},
            {first, middleTarget, last},
            {0, first, sourceLength - last},
            {first, middleSource, last}};
}

} // namespace

void DrawNineSlice(QPainter& painter, const QRect& target, const QImage& picture,
                   const TBorderWidths& border) {
    if (picture.isNull() || target.isEmpty()) return;
    const TBands cols =
        BandsOf(target.x(), target.width(), picture.width(), border.Left, border.Right);
    const TBands rows =
        BandsOf(target.y(), target.height(), picture.height(), border.Top, border.Bottom);
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            const QRect to(cols.targetStart[c], rows.targetStart[r], cols.targetLength[c],
                           rows.targetLength[r]);
            const QRect from(cols.sourceStart[c], rows.sourceStart[r], cols.sourceLength[c],
                             rows.sourceLength[r]);
            // A piece is skipped when either rectangle is empty, as with a zero border or a
            // clamped middle band.
            if (!to.isEmpty() && !from.isEmpty()) painter.drawImage(to, picture, from);
        }
    }
}
