#include "menu/ShapeMask.h"

#include <QList>
#include <QRect>

namespace {

// Runs of visible pixels of one row, as [start, end) pairs.
QList<QPair<int, int>> RowRuns(const QImage& image, int y, int minAlpha) {
    QList<QPair<int, int>> runs;
    const auto* pixel = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    int start = -1;
    for (int x = 0; x < image.width(); ++x) {
        const bool visible = qAlpha(pixel[x]) >= minAlpha;
        if (visible && start < 0) start = x;
        if (!visible && start >= 0) {
            runs.append({start, x});
            start = -1;
        }
    }
    if (start >= 0) runs.append({start, image.width()});
    return runs;
}

} // namespace

QRegion VisibleRegion(const QImage& image, int minAlpha) {
    const QImage pixels = image.format() == QImage::Format_ARGB32_Premultiplied
                              ? image
                              : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Rows with the same runs share one band of rectangles, so a rounded frame gives a few
    // dozen rectangles rather than one per row.
    QList<QRect> rects;
    QList<QPair<int, int>> band;
    int bandTop = 0;
    auto closeBand = [&](int bottom) {
        for (const auto& [start, end] : band)
            rects.append(QRect(start, bandTop, end - start, bottom - bandTop));
    };
    for (int y = 0; y < pixels.height(); ++y) {
        QList<QPair<int, int>> runs = RowRuns(pixels, y, minAlpha);
        if (y > 0 && runs == band) continue;
        closeBand(y);
        band = std::move(runs);
        bandTop = y;
    }
    closeBand(pixels.height());
    QRegion region;
    region.setRects(rects.constData(), static_cast<int>(rects.size()));
    return region;
}
