/*
 * Paints the menu's 22 x 22 icons with QPainter. Each glyph function draws in pixel coordinates of
 * that canvas, and most start from the shared round Badge. Glyphs maps an icon's resource name to
 * its function. DrawMenuIcon looks the name up and paints on a transparent antialiased image, so
 * an unknown name gives a fully transparent icon.
 */
#include "Icons.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <functional>

namespace {

using TGlyph = std::function<void(QPainter&)>;

// Round caps and joins, so short strokes at this size end and bend smoothly instead of squarely.
QPen Stroke(QColor color, qreal width = 2) {
    return QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// A round badge behind a glyph, so every icon reads on the dark frame.
void Badge(QPainter& p, QColor top, QColor bottom) {
    // The gradient runs from y 1 to 21, across the whole height of the badge circle.
    QLinearGradient fill(0, 1, 0, 21);
    fill.setColorAt(0, top);
    fill.setColorAt(1, bottom);
    p.setPen(QPen(QColor(0, 0, 0, 80), 1));
    p.setBrush(fill);
    // The half-pixel offset puts the 1-pixel edge on pixel centres, which keeps it sharp.
    p.drawEllipse(QRectF(1.5, 1.5, 19, 19));
}

void Globe(QPainter& p) {
    Badge(p, QColor(90, 170, 255), QColor(30, 90, 190));
    p.setPen(Stroke(QColor(255, 255, 255, 220), 1.2));
    p.setBrush(Qt::NoBrush);
    // A narrow ellipse for a meridian, then the equator, the axis and two parallels.
    p.drawEllipse(QRectF(7, 2.5, 8, 17));
    p.drawLine(QPointF(2.5, 11), QPointF(19.5, 11));
    p.drawLine(QPointF(11, 2.5), QPointF(11, 19.5));
    p.drawLine(QPointF(4.5, 6.5), QPointF(17.5, 6.5));
    p.drawLine(QPointF(4.5, 15.5), QPointF(17.5, 15.5));
}

void Folder(QPainter& p) {
    p.setPen(QPen(QColor(120, 80, 10), 1));
    p.setBrush(QColor(240, 190, 70));
    p.drawRoundedRect(QRectF(2.5, 5.5, 8, 4), 1.5, 1.5);
    p.setBrush(QColor(250, 210, 100));
    p.drawRoundedRect(QRectF(2.5, 7.5, 17, 11), 1.5, 1.5);
    p.setPen(Stroke(QColor(90, 60, 10), 1.4));
    p.drawLine(QPointF(8, 13), QPointF(14, 13));
}

// An open white ring on a badge, the start of the reload and power glyphs.
void RingOnBadge(QPainter& p, QColor top, QColor bottom, QPointF corner, int startDegrees,
                 int spanDegrees) {
    Badge(p, top, bottom);
    p.setPen(Stroke(Qt::white, 2));
    p.setBrush(Qt::NoBrush);
    // drawArc takes angles in sixteenths of a degree. Power's 125 + 290 leaves a 70-degree gap
    // centred at the top for its bar. Reload's 60 + 280 leaves an 80-degree gap at the upper right
    // for its arrowhead.
    p.drawArc(QRectF(corner, QSizeF(10, 10)), startDegrees * 16, spanDegrees * 16);
}

void Reload(QPainter& p) {
    RingOnBadge(p, QColor(110, 210, 120), QColor(40, 140, 60), {6, 6}, 60, 280);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPolygon(QPolygonF({QPointF(13, 3.5), QPointF(17.5, 6.5), QPointF(12.5, 9)}));
}

void Cross(QPainter& p) {
    Badge(p, QColor(255, 110, 100), QColor(190, 30, 30));
    p.setPen(Stroke(Qt::white, 2.4));
    p.drawLine(QPointF(7.5, 7.5), QPointF(14.5, 14.5));
    p.drawLine(QPointF(14.5, 7.5), QPointF(7.5, 14.5));
}

void Power(QPainter& p) {
    RingOnBadge(p, QColor(255, 200, 90), QColor(220, 120, 20), {6, 6.5}, 125, 290);
    // Uses the white 2-pixel pen that RingOnBadge left on the painter and draws through the ring's
    // gap.
    p.drawLine(QPointF(11, 4.5), QPointF(11, 11));
}

void Download(QPainter& p) {
    Badge(p, QColor(120, 190, 255), QColor(40, 110, 210));
    p.setPen(Stroke(Qt::white, 2));
    p.drawLine(QPointF(11, 5), QPointF(11, 13));
    p.drawPolyline(QPolygonF({QPointF(7.5, 10), QPointF(11, 13.5), QPointF(14.5, 10)}));
    p.drawLine(QPointF(6.5, 16.5), QPointF(15.5, 16.5));
}

void Check(QPainter& p) {
    Badge(p, QColor(120, 220, 110), QColor(40, 150, 40));
    p.setPen(Stroke(Qt::white, 2.4));
    p.drawPolyline(QPolygonF({QPointF(6.5, 11.5), QPointF(9.5, 14.5), QPointF(15.5, 7.5)}));
}

void Gear(QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(200, 205, 215));
    p.save();
    p.translate(11, 11);
    for (int i = 0; i < 8; ++i) {
        // Each tooth spans radius 5 to 10 above the centre. Eight 45-degree turns bring the
        // painter back to its start, and restore then undoes the translation too.
        p.drawRoundedRect(QRectF(-1.8, -10, 3.6, 5), 1, 1);
        p.rotate(45);
    }
    p.restore();
    p.setPen(QPen(QColor(60, 65, 75), 1));
    // Drawn over the inner ends of the teeth (radius 7), so the teeth seem to stick out of the
    // wheel.
    p.drawEllipse(QPointF(11, 11), 7, 7);
    p.setBrush(QColor(60, 65, 75));
    p.drawEllipse(QPointF(11, 11), 2.8, 2.8);
}

void Person(QPainter& p) {
    Badge(p, QColor(200, 150, 255), QColor(120, 70, 200));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(11, 8), 3.2, 3.2);
    QPainterPath body;
    body.moveTo(5.5, 17.5);
    // Closing the path adds a straight bottom edge to the shoulders' curve.
    body.cubicTo(6, 11.5, 16, 11.5, 16.5, 17.5);
    body.closeSubpath();
    p.drawPath(body);
}

void Exit(QPainter& p) {
    p.setPen(QPen(QColor(60, 30, 10), 1));
    p.setBrush(QColor(170, 110, 60));
    p.drawRect(QRectF(3.5, 2.5, 10, 17));
    p.setPen(Stroke(QColor(255, 90, 80), 2.2));
    p.drawLine(QPointF(9, 11), QPointF(19, 11));
    p.drawPolyline(QPolygonF({QPointF(15.5, 7.5), QPointF(19, 11), QPointF(15.5, 14.5)}));
}

const QHash<QString, TGlyph>& Glyphs() {
    // Built once on first use. The keys must match the icon resource names exactly, blanks
    // included.
    static const QHash<QString, TGlyph> glyphs = {
        {QStringLiteral("locale"), Globe},
        {QStringLiteral("fileshare"), Folder},
        {QStringLiteral("agt reload"), Reload},
        {QStringLiteral("x"), Cross},
        {QStringLiteral("cache"), Power},
        {QStringLiteral("agt update drivers"), Download},
        {QStringLiteral("agt action success"), Check},
        {QStringLiteral("package utilities"), Gear},
        {QStringLiteral("agt login"), Person},
        {QStringLiteral("exit"), Exit},
    };
    return glyphs;
}

} // namespace

QImage DrawMenuIcon(const QString& name) {
    QImage image(22, 22, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Both calls return the same static hash, so the found iterator and end() belong to the same
    // container.
    if (const auto glyph = Glyphs().find(name); glyph != Glyphs().end()) (*glyph)(painter);
    return image;
}
