#include "Globe.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>

namespace {

constexpr int kSize = 16;
constexpr int kScale = 8; // drawn large, then scaled down for smooth edges
constexpr double kLandPeriod = 120.0; // degrees

} // namespace

QImage DrawGlobe(double phase, bool grey) {
    const int big = kSize * kScale;
    QImage image(big, big, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF disc(kScale * 0.5, kScale * 0.5, big - kScale, big - kScale);
    const QPointF centre = disc.center();
    const double r = disc.width() / 2;

    QRadialGradient sea(centre - QPointF(r * 0.35, r * 0.35), r * 1.4);
    sea.setColorAt(0, QColor(120, 200, 255));
    sea.setColorAt(0.6, QColor(30, 120, 215));
    sea.setColorAt(1, QColor(10, 55, 130));
    p.setPen(Qt::NoPen);
    p.setBrush(sea);
    p.drawEllipse(disc);

    QPainterPath clip;
    clip.addEllipse(disc);
    p.setClipPath(clip);
    // Land: the same few shapes repeat every kLandPeriod degrees, so that a loop that turns
    // the globe by one period starts again seamlessly.
    p.setPen(Qt::NoPen);
    p.setBrush(grey ? QColor(200, 200, 200) : QColor(90, 200, 90));
    const struct {
        double lon, lat, width, height; // degrees
    } land[] = {{0, 28, 85, 55}, {40, -28, 50, 60}, {85, 10, 30, 35}};
    for (double period = -360; period <= 360; period += kLandPeriod) {
        for (const auto& shape : land) {
            const double lon = shape.lon + period + phase * kLandPeriod - 90;
            if (std::cos(lon * M_PI / 180) <= 0.05) continue; // on the far side
            const double x = centre.x() + r * std::sin(lon * M_PI / 180);
            const double y = centre.y() - r * std::sin(shape.lat * M_PI / 180);
            const double w = r * shape.width / 90 * std::cos(lon * M_PI / 180);
            const double h = r * shape.height / 90;
            p.drawEllipse(QPointF(x, y), w / 2, h / 2);
        }
    }
    p.setPen(QPen(QColor(235, 248, 255, 120), kScale * 0.8));
    p.setBrush(Qt::NoBrush);
    p.drawLine(QPointF(disc.left(), centre.y()), QPointF(disc.right(), centre.y()));
    p.setClipping(false);
    p.setPen(QPen(QColor(5, 35, 90), kScale * 0.9));
    p.drawEllipse(disc);
    p.end();

    QImage small = image.scaled(kSize, kSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (grey) {
        for (int y = 0; y < kSize; ++y) {
            auto* row = reinterpret_cast<QRgb*>(small.scanLine(y));
            for (int x = 0; x < kSize; ++x) {
                const int v = qGray(row[x]);
                row[x] = qRgba(v, v, v, qAlpha(row[x]));
            }
        }
    }
    return small.convertToFormat(QImage::Format_ARGB32);
}
