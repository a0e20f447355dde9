// Draws the pictures of the skinned popup menu with QPainter and writes them as PNG files:
// the skin (a dark, rounded, semi-transparent frame that suits white bold captions), the
// ten menu icons and the eleven rating bars; the tray icon's globe frames; and the desktop
// icons (the globe as SVG and as PNGs of the usual theme sizes). The generated files are
// committed; run this again only to change the look.
#include "Globe.h"
#include "Icons.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <cmath>
#include <cstdio>
#include <functional>
#include <numbers>

namespace {

const QColor kAccent(64, 140, 230);

QImage Canvas(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// Runs `draw` on a fresh canvas with antialiasing on.
QImage Paint(int width, int height, const std::function<void(QPainter&)>& draw) {
    QImage image = Canvas(width, height);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    draw(painter);
    return image;
}

// Three frames side by side: normal, hot, pressed.
QImage ThreeFrames(int frameWidth, int height, const std::function<void(QPainter&, int)>& draw) {
    return Paint(3 * frameWidth, height, [&](QPainter& p) {
        for (int frame = 0; frame < 3; ++frame) {
            p.save();
            p.translate(frame * frameWidth, 0);
            p.setClipRect(0, 0, frameWidth, height);
            draw(p, frame);
            p.restore();
        }
    });
}

QImage WindowFrame() {
    return Paint(400, 800, [](QPainter& p) {
        // A soft shadow a few pixels wide around the body.
        for (int i = 0; i < 6; ++i) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0, 0, 0, 14 + 4 * i));
            p.drawRoundedRect(QRectF(i, i + 1, 400 - 2 * i, 799 - 2 * i), 20 - i, 20 - i);
        }
        const QRectF body(6.5, 6.5, 387, 785);
        QLinearGradient fill(0, 0, 0, 800);
        fill.setColorAt(0, QColor(44, 50, 62, 236));
        fill.setColorAt(1, QColor(20, 23, 30, 236));
        p.setBrush(fill);
        p.setPen(QPen(QColor(255, 255, 255, 70), 1));
        p.drawRoundedRect(body, 14, 14);
        // A faint inner line under the top edge catches the light.
        p.setPen(QPen(QColor(255, 255, 255, 28), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(body.adjusted(1, 1, -1, -1), 13, 13);
    });
}

QImage MenuItem() {
    return ThreeFrames(5, 5, [](QPainter& p, int frame) {
        if (frame == 0) return; // items sit on the frame itself
        const QColor fill = frame == 1 ? QColor(64, 140, 230, 190) : QColor(255, 255, 255, 46);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(QRectF(0, 0, 5, 5), 1.6, 1.6);
    });
}

QImage MenuSeparator() {
    return Paint(5, 2, [](QPainter& p) {
        p.fillRect(QRect(0, 0, 5, 1), QColor(255, 255, 255, 40));
        p.fillRect(QRect(0, 1, 5, 1), QColor(0, 0, 0, 70));
    });
}

QImage Arrow() {
    return ThreeFrames(14, 14, [](QPainter& p, int frame) {
        const int alpha = frame == 1 ? 210 : 255;
        p.setPen(QPen(QColor(255, 255, 255, alpha), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({QPointF(5, 3), QPointF(10, 7), QPointF(5, 11)}));
    });
}

QColor PartColour(int frame, int normalAlpha) {
    if (frame == 2) return kAccent;
    return QColor(255, 255, 255, frame == 1 ? normalAlpha + 60 : normalAlpha);
}

QImage ScrollButton(bool up) {
    return ThreeFrames(13, 20, [up](QPainter& p, int frame) {
        p.setPen(Qt::NoPen);
        p.setBrush(PartColour(frame, 36));
        p.drawRoundedRect(QRectF(1, 1, 11, 18), 4, 4);
        p.setBrush(QColor(255, 255, 255, frame == 0 ? 190 : 255));
        const qreal tip = up ? 7 : 13;
        const qreal base = up ? 12.5 : 7.5;
        p.drawPolygon(QPolygonF({QPointF(6.5, tip), QPointF(3, base), QPointF(10, base)}));
    });
}

QImage Elevator() {
    return ThreeFrames(13, 30, [](QPainter& p, int frame) {
        p.setPen(Qt::NoPen);
        p.setBrush(PartColour(frame, 110));
        p.drawRoundedRect(QRectF(2.5, 1, 8, 28), 4, 4);
    });
}

QImage ScrollTrack() {
    return Paint(13, 1, [](QPainter& p) { p.fillRect(QRect(4, 0, 5, 1), QColor(0, 0, 0, 70)); });
}

QPainterPath Star(QPointF centre, qreal outer, qreal inner) {
    QPainterPath path;
    for (int i = 0; i < 10; ++i) {
        const qreal r = i % 2 == 0 ? outer : inner;
        const qreal a = -std::numbers::pi / 2 + i * std::numbers::pi / 5;
        const QPointF point(centre.x() + r * std::cos(a), centre.y() + r * std::sin(a));
        if (i == 0)
            path.moveTo(point);
        else
            path.lineTo(point);
    }
    path.closeSubpath();
    return path;
}

// Five stars in 100 x 18; `halves` of them (0 to 10) filled in half stars.
QImage RatingBar(int halves) {
    return Paint(100, 18, [halves](QPainter& p) {
        for (int star = 0; star < 5; ++star) {
            const QPointF centre(10 + star * 20, 9.5);
            const QPainterPath shape = Star(centre, 8.5, 3.6);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(255, 255, 255, 45));
            p.drawPath(shape);
            const int filled = qBound(0, halves - 2 * star, 2);
            if (filled > 0) {
                p.save();
                p.setClipRect(QRectF(centre.x() - 10, 0, filled == 2 ? 20 : 10, 18));
                QLinearGradient gold(0, 1, 0, 17);
                gold.setColorAt(0, QColor(255, 214, 90));
                gold.setColorAt(1, QColor(232, 150, 20));
                p.setBrush(gold);
                p.drawPath(shape);
                p.restore();
            }
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(QColor(0, 0, 0, 90), 0.8));
            p.drawPath(shape);
        }
    });
}

bool SaveSvg(const QByteArray& svg, const QDir& out, const QString& name) {
    QFile file(out.filePath(name + QStringLiteral(".svg")));
    if (file.open(QIODevice::WriteOnly) && file.write(svg) == svg.size()) return true;
    std::fprintf(stderr, "menu_pictures: cannot write %s\n", qPrintable(file.fileName()));
    return false;
}

bool Save(const QImage& image, const QDir& out, const QString& name) {
    const QString path = out.filePath(name + QStringLiteral(".png"));
    if (image.save(path, "PNG")) return true;
    std::fprintf(stderr, "menu_pictures: cannot write %s\n", qPrintable(path));
    return false;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("resources/menu"));
    const QDir icons(argc > 2 ? QString::fromLocal8Bit(argv[2])
                              : QStringLiteral("resources/icons"));
    const QDir desktop(argc > 3 ? QString::fromLocal8Bit(argv[3])
                                : QStringLiteral("resources/desktop/icons"));
    if (!QDir().mkpath(out.path()) || !QDir().mkpath(icons.path()) ||
        !QDir().mkpath(desktop.path()))
        return 1;
    bool ok = Save(WindowFrame(), out, QStringLiteral("WINDOW_FRAME")) &&
              Save(ScrollButton(true), out, QStringLiteral("SCROLLBAR_BUTTON_UP")) &&
              Save(ScrollButton(false), out, QStringLiteral("SCROLLBAR_BUTTON_DOWN")) &&
              Save(Elevator(), out, QStringLiteral("SCROLLBAR_ELEVATOR")) &&
              Save(ScrollTrack(), out, QStringLiteral("SCROLLBAR_BACKGROUND")) &&
              Save(Arrow(), out, QStringLiteral("MENU_ARROR")) &&
              Save(MenuItem(), out, QStringLiteral("MENU_ITEM")) &&
              Save(MenuSeparator(), out, QStringLiteral("MENU_SEPARATOR"));
    for (int i = 0; ok && i <= 10; ++i)
        ok = Save(RatingBar(i), out, QStringLiteral("rating-%1").arg(i));
    for (const char* name :
         {"locale", "fileshare", "agt reload", "x", "cache", "agt update drivers",
          "agt action success", "package utilities", "agt login", "exit"}) {
        // File names without blanks; the resource file gives them their names with blanks.
        const QString icon = QString::fromLatin1(name);
        if (ok) ok = Save(DrawMenuIcon(icon), out, QString(icon).replace(' ', '-'));
    }
    // The tray icon: a grey still globe and the frames of the turning one.
    constexpr int kGlobeFrames = 20;
    if (ok) ok = Save(DrawGlobe(0, true), icons, QStringLiteral("rotating_globe-2_stopped_gray"));
    for (int i = 0; ok && i < kGlobeFrames; ++i)
        ok = Save(DrawGlobe(double(i) / kGlobeFrames, false), icons,
                  QStringLiteral("rotating_globe-2_Layer_%1").arg(i + 1));
    // The application's icon in the desktop's icon theme.
    if (ok) ok = SaveSvg(GlobeSvg(), desktop, QStringLiteral("tollvane"));
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
        if (ok)
            ok = Save(DrawGlobe(0, false, size), desktop, QStringLiteral("tollvane-%1").arg(size));
    return ok ? 0 : 1;
}
