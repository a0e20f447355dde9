#pragma once

#include <QImage>

#include <cstdint>

// Pixel operations that give the menu's drawing an alpha channel. Qt's text output on a
// colour layer knows nothing of the coverage we want as alpha, so every item is drawn twice
// (colour, and a grey mask with the alpha as grey) and the two are joined here.
//
// The buffers hold 32-bit pixels in memory order B, G, R, A (premultiplied: none of the
// operations multiplies or divides by alpha). Each walks `width` x `height` pixels of its first
// argument; the others must be at least that large. Strides are in bytes.
struct TPixelBuffer {
    std::uint8_t* bits = nullptr;
    int width = 0;
    int height = 0;
    qsizetype stride = 0;
};

// Grey level of one pixel: 0.3 R + 0.59 G + 0.11 B, a half going to the even neighbour.
std::uint8_t GreyLevel(std::uint8_t red, std::uint8_t green, std::uint8_t blue);

void GreyPixels(TPixelBuffer pixels);
void SplitPixels(TPixelBuffer source, TPixelBuffer colour, TPixelBuffer mask);
void MergePixels(TPixelBuffer colour, TPixelBuffer mask, TPixelBuffer out);

// The same on images of format ARGB32_Premultiplied (B, G, R, A in memory on little-endian).
QImage GreyCopy(const QImage& source);
void Split(const QImage& source, QImage& colour, QImage& mask);
void Merge(const QImage& colour, const QImage& mask, QImage& out);

// A transparent premultiplied image of the given size.
QImage NewLayer(int width, int height);
