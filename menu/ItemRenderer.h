#pragma once

#include <QImage>

class QPainter;
class TMenuItemEx;
struct TMenuFont;
class TPopupMenuEx;

// Draws a run of a menu's items, one under the other, into an image with alpha. Each item is
// drawn on a colour layer and, as grey levels, on a mask layer; the merge of the two gives
// text and pictures their alpha.
class TItemRenderer {
public:
    TItemRenderer(const TPopupMenuEx& menu, int width);

    // Items first to last (inclusive) from y 0, each `Height` + `ItemSpace` below the one
    // before, into a `width` by `height` image.
    QImage Render(int first, int last, int height) const;
    // Height of the run first..last: its items' heights and the spaces between them.
    int RunHeight(int first, int last) const;

private:
    QImage ItemPicture(const TMenuItemEx& item) const;
    void DrawIcons(QPainter& painter, const TMenuItemEx& item, int height) const;
    void DrawTexts(QPainter& colour, QPainter& mask, const TMenuItemEx& item, int y) const;
    void DrawText(QPainter& colour, QPainter& mask, const TMenuFont& font, int x, int y, int h,
                  const QString& text) const;
    void DrawItem(QPainter& colour, QPainter& mask, const TMenuItemEx& item, int y) const;

    const TPopupMenuEx& FMenu;
    int FWidth;
};
