/*
 * Draws the globe picture on a 16-unit grid: a sea disc with a radial gradient, land ellipses
 * placed by longitude and clipped to the disc, an equator line and an outline. DrawGlobe paints it
 * at kScale times the requested size, scales it down smoothly and can turn it grey. GlobeSvg
 * writes the same geometry and colours as SVG text at phase 0. Land supplies the shapes to both,
 * so the PNG and SVG pictures agree.
 */
#include "Globe.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QString>
#include <cmath>
#include <vector>

namespace {

// For example, size 16 is painted on a 128 x 128 canvas.
constexpr int kScale = 8;             // drawn large, then scaled down for smooth edges
// One full loop (phase 0 to 1) shifts the land by this much. Since the shapes repeat with this
// period, phase 1 looks the same as phase 0.
constexpr double kLandPeriod = 120.0; // degrees
constexpr double kEdge = 16;          // the shapes are laid out on a 16 x 16 grid

const QColor kSeaLight(120, 200, 255), kSeaMid(30, 120, 215), kSeaDark(10, 55, 130);
const QColor kLand(90, 200, 90), kLandGrey(200, 200, 200);
const QColor kEquator(235, 248, 255, 120), kOutline(5, 35, 90);
constexpr double kEquatorWidth = 0.8, kOutlineWidth = 0.9;

struct Ellipse {
    QPointF centre;
    double rx, ry;
};

// The disc in grid units: half a unit of margin all round.
QRectF Disc() {
    // A 15-unit square centred on (8,8), so the globe's radius is 7.5.
    return QRectF(0.5, 0.5, kEdge - 1, kEdge - 1);
}

// Land: the same few shapes repeat every kLandPeriod degrees, so that a loop that turns the
// globe by one period starts again seamlessly. Shapes on the far side are left out.
std::vector<Ellipse> Land(double phase) {
    // Land shapes are placed in grid units: longitude moves x along sin(lon), latitude moves y.
    const QRectF disc = Disc();
    const QPointF centre = disc.center();
    const double r = disc.width() / 2;
    const struct {
        double lon, lat, width, height; // degrees
    } land[] = {{0, 28, 85, 55}, {40, -28, 50, 60}, {85, 10, 30, 35}};
    std::vector<Ellipse> shapes;
    // Seven copies of the three shapes (periods -360..360 in steps of 120) keep the near side
    // covered at every phase. As a worked case, shape 0 at period 120 and phase 0 has lon 30, so x
    // = 8 + 7.5 * 0.5 = 11.75.
    for (double period = -360; period <= 360; period += kLandPeriod) {
        for (const auto& shape : land) {
            const double lon = shape.lon + period + phase * kLandPeriod - 90;
            // Skips shapes on the far side and those within about 3 degrees of the edge, where
            // cos(lon) is at most 0.05. For example, shape 0 at period 0 and phase 0 has lon -90
            // and is left out.
            if (std::cos(lon * M_PI / 180) <= 0.05) continue;
            const double x = centre.x() + r * std::sin(lon * M_PI / 180);
            const double y = centre.y() - r * std::sin(shape.lat * M_PI / 180);
            // Only the width shrinks with cos(lon), which squeezes shapes near the edge. For lon
            // 30 this gives w = 7.5 * 85/90 * 0.866 ≈ 6.13, so rx ≈ 3.07.
            const double w = r * shape.width / 90 * std::cos(lon * M_PI / 180);
            const double h = r * shape.height / 90;
            shapes.push_back({QPointF(x, y), w / 2, h / 2});
        }
    }
    return shapes;
}

void PaintGlobe(QPainter& p, double phase, bool grey) {
    const QRectF disc = Disc();
    const QPointF centre = disc.center();
    const double r = disc.width() / 2;
    // The gradient is centred up and to the left by 0.35 r with radius 1.4 r, which gives a
    // highlight in the upper left. GlobeSvg repeats the same numbers.
    QRadialGradient sea(centre - QPointF(r * 0.35, r * 0.35), r * 1.4);
    sea.setColorAt(0, kSeaLight);
    sea.setColorAt(0.6, kSeaMid);
    sea.setColorAt(1, kSeaDark);
    p.setPen(Qt::NoPen);
    p.setBrush(sea);
    p.drawEllipse(disc);

    QPainterPath clip;
    clip.addEllipse(disc);
    // The clip keeps land and equator inside the disc. It is turned off before the outline so the
    // whole outline stroke is drawn.
    p.setClipPath(clip);
    p.setBrush(grey ? kLandGrey : kLand);
    for (const Ellipse& e : Land(phase))
        p.drawEllipse(e.centre, e.rx, e.ry);
    p.setPen(QPen(kEquator, kEquatorWidth));
    p.setBrush(Qt::NoBrush);
    p.drawLine(QPointF(disc.left(), centre.y()), QPointF(disc.right(), centre.y()));
    p.setClipping(false);
    p.setPen(QPen(kOutline, kOutlineWidth));
    p.drawEllipse(disc);
}

// Runs after the downscale on every pixel and keeps each pixel's alpha. It also greys the sea, not
// only the land.
void MakeGrey(QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int v = qGray(row[x]);
            row[x] = qRgba(v, v, v, qAlpha(row[x]));
        }
    }
}

QString SvgColour(const QColor& c) {
    return c.name(QColor::HexRgb);
}

QString SvgOpacity(const QColor& c) {
    // Opaque colours add no attribute. kEquator, with alpha 120, gives "
    // stroke-opacity=\"0.471\"".
    return c.alpha() == 255 ? QString()
                            : QStringLiteral(" stroke-opacity=\"%1\"").arg(c.alphaF(), 0, 'f', 3);
}

} // namespace

// The painter scale is big / kEdge, for example 128 / 16 = 8, so PaintGlobe works in grid units.
// The result is converted to non-premultiplied ARGB32.
QImage DrawGlobe(double phase, bool grey, int size) {
    const int big = size * kScale;
    QImage image(big, big, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(big / kEdge, big / kEdge);
    PaintGlobe(p, phase, grey);
    p.end();
    QImage small = image.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (grey) MakeGrey(small);
    return small.convertToFormat(QImage::Format_ARGB32);
}

QByteArray GlobeSvg() {
    const QRectF disc = Disc();
    const QPointF c = disc.center();
    const double r = disc.width() / 2;
    const QPointF focus = c - QPointF(r * 0.35, r * 0.35);
    // The width, height and viewBox all equal kEdge, so SVG units are the same grid units
    // PaintGlobe uses. The three-colour arg fills %5 to %7 in one call.
    QString svg =
        QStringLiteral(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%1\" "
            "viewBox=\"0 0 %1 %1\">\n"
            "  <defs>\n"
            "    <radialGradient id=\"sea\" gradientUnits=\"userSpaceOnUse\" "
            "cx=\"%2\" cy=\"%3\" r=\"%4\">\n"
            "      <stop offset=\"0\" stop-color=\"%5\"/>\n"
            "      <stop offset=\"0.6\" stop-color=\"%6\"/>\n"
            "      <stop offset=\"1\" stop-color=\"%7\"/>\n"
            "    </radialGradient>\n"
            "    <clipPath id=\"disc\"><circle cx=\"%8\" cy=\"%8\" r=\"%9\"/></clipPath>\n"
            "  </defs>\n")
            .arg(kEdge)
            .arg(focus.x())
            .arg(focus.y())
            .arg(r * 1.4)
            .arg(SvgColour(kSeaLight), SvgColour(kSeaMid), SvgColour(kSeaDark))
            .arg(c.x())
            .arg(r);
    svg += QStringLiteral("  <circle cx=\"%1\" cy=\"%1\" r=\"%2\" fill=\"url(#sea)\"/>\n")
               .arg(c.x())
               .arg(r);
    svg += QStringLiteral("  <g clip-path=\"url(#disc)\" fill=\"%1\">\n").arg(SvgColour(kLand));
    // Only phase 0 is written, so the SVG shows the globe as animation frame 1 does.
    for (const Ellipse& e : Land(0))
        svg += QStringLiteral("    <ellipse cx=\"%1\" cy=\"%2\" rx=\"%3\" ry=\"%4\"/>\n")
                   .arg(e.centre.x(), 0, 'f', 4)
                   .arg(e.centre.y(), 0, 'f', 4)
                   .arg(e.rx, 0, 'f', 4)
                   .arg(e.ry, 0, 'f', 4);
    // The equator stays inside the clipped group, as in the painted version, and its opacity comes
    // from SvgOpacity.
    svg += QStringLiteral("    <line x1=\"%1\" y1=\"%2\" x2=\"%3\" y2=\"%2\" stroke=\"%4\"%5 "
                          "stroke-width=\"%6\"/>\n  </g>\n")
               .arg(disc.left())
               .arg(c.y())
               .arg(disc.right())
               .arg(SvgColour(kEquator), SvgOpacity(kEquator))
               .arg(kEquatorWidth);
    svg += QStringLiteral("  <circle cx=\"%1\" cy=\"%1\" r=\"%2\" fill=\"none\" stroke=\"%3\" "
                          "stroke-width=\"%4\"/>\n</svg>\n")
               .arg(c.x())
               .arg(r)
               .arg(SvgColour(kOutline))
               .arg(kOutlineWidth);
    return svg.toUtf8();
}
