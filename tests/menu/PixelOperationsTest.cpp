/*
 * Checks the pixel routines from Scanline.h and ShapeMask.h on single pixels and on small Qt
 * images: conversion to grey, splitting an image into an opaque colour layer and a grey alpha
 * mask, merging the two back, and finding the visible region. The per-pixel cases wrap one
 * four-byte pixel in a TPixelBuffer, so each call changes just that pixel in place. The image
 * cases build their layers with NewLayer and QPainter.
 */
#include "menu/Scanline.h"
#include "menu/ShapeMask.h"

#include <QPainter>
#include <gtest/gtest.h>

#include <array>

namespace {

// One pixel in memory order B, G, R, A.
using Pixel = std::array<std::uint8_t, 4>;

// The buffer points into p itself, so the routine under test writes its result back into the
// caller's array, and p must outlive the buffer.
TPixelBuffer BufferOf(Pixel& p) {
    return {p.data(), 1, 1, 4};
}

} // namespace

TEST(PixelOperations, GreyLevelsRoundHalfToEvenAndKeepAlpha) {
    struct Case {
        Pixel in;
        std::uint8_t grey;
    };
    // Each expected level is a weighted sum of the channels, rounded half to even. The last two
    // cases land exactly on .5 and fix the rounding direction both up and down. The odd alpha
    // values show that alpha is passed through untouched.
    const Case cases[] = {
        {{0, 255, 0, 255}, 150}, // green: 150.45
        {{255, 0, 0, 255}, 28},  // blue: 28.05
        {{255, 255, 255, 200}, 255}, {{128, 128, 128, 128}, 128},
        {{0, 0, 5, 77}, 2}, // red 5: 1.5 goes to the even 2
        {{0, 0, 15, 0}, 4}, // red 15: 4.5 goes to the even 4
    };
    for (const Case& c : cases) {
        // Works on a copy so the original alpha can still be read from c.in after the in-place
        // conversion.
        Pixel p = c.in;
        GreyPixels(BufferOf(p));
        EXPECT_EQ(p[0], c.grey);
        EXPECT_EQ(p[1], c.grey);
        EXPECT_EQ(p[2], c.grey);
        EXPECT_EQ(p[3], c.in[3]) << "alpha changed";
    }
}

TEST(PixelOperations, SplitThenMergeGivesBackColourAndAlpha) {
    struct Case {
        Pixel source;
        Pixel mask;
        Pixel merged;
    };
    // The mask stores the source alpha in all three colour bytes and is itself opaque, so merging
    // reads alpha back from the mask. For example, alpha 40 becomes mask 40, 40, 40, 255 and comes
    // back as 40.
    const Case cases[] = {
        {{0, 0, 0, 0}, {0, 0, 0, 255}, {0, 0, 0, 0}}, // transparent: black mask
        {{10, 20, 30, 40}, {40, 40, 40, 255}, {10, 20, 30, 40}},
        {{255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}},
    };
    for (const Case& c : cases) {
        Pixel source = c.source, colour{}, mask{}, out{};
        SplitPixels(BufferOf(source), BufferOf(colour), BufferOf(mask));
        EXPECT_EQ(mask, c.mask);
        // The colour layer keeps the source's B, G and R bytes and is forced fully opaque.
        EXPECT_EQ(colour, (Pixel{c.source[0], c.source[1], c.source[2], 255}));
        MergePixels(BufferOf(colour), BufferOf(mask), BufferOf(out));
        EXPECT_EQ(out, c.merged);
    }
}

TEST(PixelOperations, WhiteTextOnTheMaskMakesTextOpaqueOverTransparency) {
    QImage colour = NewLayer(40, 20);
    QImage mask = NewLayer(40, 20);
    for (QImage* layer : {&colour, &mask}) {
        QPainter painter(layer);
        // Only the square is painted. Outside it both layers keep their initial NewLayer content,
        // which the check at (30, 8) expects to merge to alpha 0.
        painter.fillRect(QRect(5, 5, 10, 10), layer == &colour ? QColor(200, 10, 10) : Qt::white);
    }
    QImage out = NewLayer(40, 20);
    Merge(colour, mask, out);
    EXPECT_EQ(qAlpha(out.pixel(8, 8)), 255);
    EXPECT_EQ(qRed(out.pixel(8, 8)), 200);
    EXPECT_EQ(qAlpha(out.pixel(30, 8)), 0);
}

TEST(PixelOperations, ImageWrappersConvertFormatsAndStayInsideSmallerImages) {
    QImage source(4, 4, QImage::Format_RGB32);
    source.fill(QColor(0, 255, 0));
    // GreyCopy returns a new premultiplied image and leaves its argument untouched.
    const QImage grey = GreyCopy(source);
    EXPECT_EQ(grey.format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(grey.pixel(2, 2), qRgba(150, 150, 150, 255));
    EXPECT_EQ(source.pixel(2, 2), qRgb(0, 255, 0)) << "source was changed";

    // Outputs smaller than the source, or of another format, are never written past.
    QImage colour(2, 2, QImage::Format_RGB888);
    QImage mask = NewLayer(3, 1);
    // The source is 4 x 4 but the outputs are 2 x 2 and 3 x 1, so Split must stay within each
    // output. The RGB888 colour layer has its format replaced.
    Split(source, colour, mask);
    EXPECT_EQ(colour.format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(mask.pixel(0, 0), qRgba(255, 255, 255, 255));
}

TEST(PixelOperations, VisibleRegionLeavesOutTransparentAndFaintPixels) {
    QImage image = NewLayer(10, 6);
    image.fill(QColor(0, 0, 0, 20)); // a faint shadow everywhere
    // The temporary painter is destroyed at the end of the statement, which ends its painting
    // before the single pixel is cleared.
    QPainter(&image).fillRect(QRect(2, 1, 6, 4), QColor(30, 30, 30, 230));
    image.setPixelColor(0, 0, Qt::transparent);

    // With no threshold, any non-zero alpha counts as visible. The faint pixel at (1, 0) is
    // therefore inside, and only the cleared (0, 0) is outside.
    const QRegion all = VisibleRegion(image);
    EXPECT_FALSE(all.contains(QPoint(0, 0)));
    EXPECT_TRUE(all.contains(QPoint(1, 0)));
    // A threshold of 128 drops the alpha-20 shadow and leaves exactly the painted rectangle.
    const QRegion solid = VisibleRegion(image, 128);
    EXPECT_EQ(solid, QRegion(2, 1, 6, 4));
}
