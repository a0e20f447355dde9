#pragma once

#include <QImage>

class QPainter;

// A picture of three frames of equal width side by side: normal, hot (hovered), pressed.
class TThreeStatePicture {
public:
    // Copies the picture; a frame is a third of its width by its full height.
    void SetPicture(const QImage& picture);
    const QImage& Picture() const { return FPicture; }
    bool IsEmpty() const { return FPicture.isNull(); }

    int FrameWidth() const { return FFrameWidth; }
    int FrameHeight() const { return FPicture.height(); }
    // Frames outside 0..2 fall back to the normal one.
    QImage Frame(int frame) const;
    void DrawFrame(QPainter& painter, int x, int y, int frame) const;

private:
    QImage FPicture;
    int FFrameWidth = 0;
};
