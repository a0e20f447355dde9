#pragma once

#include <QImage>
#include <QList>

class QPainter;

// A list of equally sized pictures with alpha, addressed by index.
class TPngImageList {
public:
    TPngImageList(int width, int height) : FWidth(width), FHeight(height) {}

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    int Count() const { return static_cast<int>(FImages.size()); }

    // Returns the new picture's index.
    int Add(const QImage& image);
    // Loads a picture from a resource or file path; -1 when it cannot be read.
    int AddFile(const QString& path);
    const QImage& Image(int index) const { return FImages.at(index); }
    // Draws picture `index` with its top-left corner at (x, y); nothing for a bad index.
    void Draw(QPainter& painter, int x, int y, int index) const;

private:
    int FWidth;
    int FHeight;
    QList<QImage> FImages;
};
