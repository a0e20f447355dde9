/*
 * Keeps one premultiplied picture cut into three frames of equal width, and copies or draws a
 * single frame by index. An index outside 0..2 falls back to frame 0.
 */
#include "menu/ThreeStatePicture.h"

#include <QPainter>

namespace {
int ValidFrame(int frame) {
    return frame >= 0 && frame <= 2 ? frame : 0;
}
} // namespace

void TThreeStatePicture::SetPicture(const QImage& picture) {
    FPicture =
        picture.isNull() ? QImage() : picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Integer division: a 100-pixel-wide picture gives frames 33 wide, and its last column is
    // never used.
    FFrameWidth = FPicture.width() / 3;
}

QImage TThreeStatePicture::Frame(int frame) const {
    if (IsEmpty()) return {};
    return FPicture.copy(ValidFrame(frame) * FFrameWidth, 0, FFrameWidth, FPicture.height());
}

void TThreeStatePicture::DrawFrame(QPainter& painter, int x, int y, int frame) const {
    if (IsEmpty()) return;
    painter.drawImage(QPoint(x, y), FPicture,
                      QRect(ValidFrame(frame) * FFrameWidth, 0, FFrameWidth, FPicture.height()));
}
