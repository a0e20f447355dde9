/*
 * Implements the pixel operations declared alongside. GreyLevel rounds a weighted sum. The *Pixels
 * functions walk raw B, G, R, A byte buffers row by row using the stride. The image wrappers
 * convert inputs to premultiplied ARGB32, make outputs writable in that format, and clip the walk
 * to the smallest image involved. Split and Merge reverse each other: Split stores alpha as grey
 * in an opaque mask next to an opaque colour image, and Merge takes the mask's red byte back as
 * alpha.
 */
#include "menu/Scanline.h"

#include <QtEndian>

#include <initializer_list>

namespace {

// Byte offsets of each channel within a 4-byte pixel.
constexpr int kBlue = 0;
constexpr int kGreen = 1;
constexpr int kRed = 2;
constexpr int kAlpha = 3;

// The stride is in bytes, so rows with padding at their end are addressed correctly.
std::uint8_t* Row(const TPixelBuffer& b, int y) {
    return b.bits + y * b.stride;
}

TPixelBuffer BufferOf(QImage& image) {
    return {image.bits(), image.width(), image.height(), image.bytesPerLine()};
}

// The byte order above is what ARGB32 looks like in memory only on little-endian machines.
static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "pixel operations expect B,G,R,A in memory");

// Returns the image itself when it already has the format, so no conversion is made.
QImage Premultiplied(const QImage& image) {
    return image.format() == QImage::Format_ARGB32_Premultiplied
               ? image
               : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Read-only access; the pixel functions take one buffer type for both directions.
TPixelBuffer ConstBufferOf(const QImage& image) {
    // Used here only for buffers that the pixel functions read.
    return {const_cast<std::uint8_t*>(image.constBits()), image.width(), image.height(),
            image.bytesPerLine()};
}

// Outputs of another format would be written past their rows.
void Writable(QImage& image) {
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Walks no further than the smallest of the images involved.
TPixelBuffer Clipped(TPixelBuffer first, std::initializer_list<QSize> others) {
    // Example: a 40x20 first buffer with 30x25 and 50x10 others walks 30x10 pixels.
    for (const QSize& o : others) {
        first.width = qMin(first.width, o.width());
        first.height = qMin(first.height, o.height());
    }
    return first;
}

} // namespace

std::uint8_t GreyLevel(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    // In tenths of hundredths so that the half is exact: 0.3 R + 0.59 G + 0.11 B = v / 100.
    const int v = 30 * red + 59 * green + 11 * blue;
    // Example: R 100, G 150, B 50 gives v = 3000 + 8850 + 550 = 12400, which is exactly 124.
    int g = v / 100;
    const int rest = v % 100;
    // Ties go to the even neighbour: B 50 alone gives v 550, which is 5.5 and rounds up to 6; B
    // 150 gives 1650, which is 16.5 and stays 16. The top value is 25500, giving 255, so the byte
    // does not overflow.
    if (rest > 50 || (rest == 50 && (g & 1) != 0)) ++g;
    return static_cast<std::uint8_t>(g);
}

void GreyPixels(TPixelBuffer pixels) {
    for (int y = 0; y < pixels.height; ++y) {
        std::uint8_t* p = Row(pixels, y);
        for (int x = 0; x < pixels.width; ++x, p += 4) {
            const std::uint8_t g = GreyLevel(p[kRed], p[kGreen], p[kBlue]);
            // Alpha is left untouched.
            p[kBlue] = p[kGreen] = p[kRed] = g;
        }
    }
}

void SplitPixels(TPixelBuffer source, TPixelBuffer colour, TPixelBuffer mask) {
    for (int y = 0; y < source.height; ++y) {
        const std::uint8_t* s = Row(source, y);
        std::uint8_t* c = Row(colour, y);
        std::uint8_t* m = Row(mask, y);
        for (int x = 0; x < source.width; ++x, s += 4, c += 4, m += 4) {
            // The mask is opaque, with the source alpha as its grey level.
            m[kBlue] = m[kGreen] = m[kRed] = s[kAlpha];
            m[kAlpha] = 255;
            c[kBlue] = s[kBlue];
            c[kGreen] = s[kGreen];
            c[kRed] = s[kRed];
            // The colour channels are copied as stored, still premultiplied, and the result is
            // made opaque.
            c[kAlpha] = 255;
        }
    }
}

void MergePixels(TPixelBuffer colour, TPixelBuffer mask, TPixelBuffer out) {
    for (int y = 0; y < colour.height; ++y) {
        const std::uint8_t* c = Row(colour, y);
        const std::uint8_t* m = Row(mask, y);
        std::uint8_t* o = Row(out, y);
        for (int x = 0; x < colour.width; ++x, c += 4, m += 4, o += 4) {
            o[kBlue] = c[kBlue];
            o[kGreen] = c[kGreen];
            o[kRed] = c[kRed];
            // Alpha comes from the mask's red byte only; its green and blue are not read.
            o[kAlpha] = m[kRed];
        }
    }
}

QImage GreyCopy(const QImage& source) {
    // Greying works on a copy, so the caller's image keeps its colours.
    QImage copy = Premultiplied(source).copy();
    GreyPixels(BufferOf(copy));
    return copy;
}

void Split(const QImage& source, QImage& colour, QImage& mask) {
    const QImage src = Premultiplied(source);
    // The outputs are converted before their buffers are taken, so the walk writes 4-byte pixels.
    // Only the clipped area is overwritten.
    Writable(colour);
    Writable(mask);
    SplitPixels(Clipped(ConstBufferOf(src), {colour.size(), mask.size()}), BufferOf(colour),
                BufferOf(mask));
}

void Merge(const QImage& colour, const QImage& mask, QImage& out) {
    const QImage c = Premultiplied(colour);
    const QImage m = Premultiplied(mask);
    Writable(out);
    MergePixels(Clipped(ConstBufferOf(c), {m.size(), out.size()}), ConstBufferOf(m), BufferOf(out));
}

QImage NewLayer(int width, int height) {
    QImage image(qMax(width, 0), qMax(height, 0), QImage::Format_ARGB32_Premultiplied);
    // Negative sizes give an empty image. The fill sets every pixel to transparent, because a new
    // QImage's pixels are not initialised.
    image.fill(Qt::transparent);
    return image;
}
