/*
 * Builds the image list for the proxy table. The constructor appends the four built-in pictures at
 * fixed indexes. IndexOf appends a country's flag from the resources the first time its code is
 * asked for. Append keeps the image list, the code list and the lookup hash in step.
 */
#include "checker/form/CountryImages.h"

#include "country/CountryDatabase.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>

namespace {

// A round state light; drawn here so the pictures need no files of their own.
QIcon StateLight(const QColor& color) {
    // The light is drawn on a transparent kSize square. The gradient centre sits above and left of
    // the circle's centre, which gives the light a highlight.
    QPixmap pixmap(TCountryImages::kSize, TCountryImages::kSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QRadialGradient shade(QPointF(8, 7), 9);
    shade.setColorAt(0, color.lighter(170));
    shade.setColorAt(1, color);
    painter.setPen(QPen(color.darker(160), 1));
    painter.setBrush(shade);
    painter.drawEllipse(QRectF(3.5, 3.5, 13, 13));
    return QIcon(pixmap);
}

QIcon Flag(const QString& code) {
    InitCountryResources();
    const QImage image(QStringLiteral(":/FLAG_") + code);
    // A code with no such resource gives a null icon, which IndexOf treats as an unknown flag.
    return image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image));
}

} // namespace

TCountryImages::TCountryImages() {
    Append(QStringLiteral("?"), StateLight(QColor(0x9a, 0x9a, 0x9a)));
    Append(QStringLiteral("Proxy OK"), StateLight(QColor(0x2e, 0xa0, 0x3c)));
    Append(QStringLiteral("Proxy Dead"), StateLight(QColor(0xd0, 0x32, 0x2a)));
    // The order of these four appends must match kUnknownState, kWorks, kDead and kUnknownFlag,
    // because those constants are the indexes these images receive.
    Append(QStringLiteral("NN"), Flag(QStringLiteral("NN")));
}

int TCountryImages::IndexOf(const QString& code) {
    const auto known = FIndex.constFind(code);
    if (known != FIndex.cend()) return *known;
    const QIcon flag = Flag(code);
    // A failed code is not stored, so each later lookup of the same code loads the resource again.
    if (flag.isNull()) return kUnknownFlag;
    Append(code, flag);
    return Count() - 1;
}

void TCountryImages::Append(const QString& code, const QIcon& image) {
    // The size before the append is the new image's position. A repeated code would overwrite the
    // hash entry while both images stay in the list.
    FIndex.insert(code, int(FImages.size()));
    FImages.append(image);
    FCodes.append(code);
}
