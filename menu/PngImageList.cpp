/*
 * Stores pictures converted to premultiplied ARGB32, loads them from paths, and draws one by index
 * at a point.
 */
#include "menu/PngImageList.h"

#include <QPainter>

int TPngImageList::Add(const QImage& image) {
    FImages.append(image.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    // The picture was appended last, so its index is Count() - 1.
    return Count() - 1;
}

int TPngImageList::AddFile(const QString& path) {
    QImage image(path);
    return image.isNull() ? -1 : Add(image);
}

void TPngImageList::Draw(QPainter& painter, int x, int y, int index) const {
    if (index < 0 || index >= Count()) return;
    painter.drawImage(QPoint(x, y), FImages.at(index));
}
