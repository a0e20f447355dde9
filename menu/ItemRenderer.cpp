/*
 * Draws runs of menu items into one image with alpha. Render lays the items top to bottom.
 * DrawItem draws each item's picture on the colour layer and its mask part on the mask layer, then
 * adds the texts to both. Merge combines the two layers at the end. ItemPicture stacks the
 * nine-slice skin frame, the icons and the submenu arrow, and greys the result for disabled items.
 */
#include "menu/ItemRenderer.h"

#include "menu/MenuFont.h"
#include "menu/MenuItemEx.h"
#include "menu/NineSlice.h"
#include "menu/PngImageList.h"
#include "menu/PopupMenuEx.h"
#include "menu/Scanline.h"

#include <QFontMetrics>
#include <QPainter>

namespace {

constexpr int kLeftIconX = 4;
constexpr int kRightIconGap = 5;
constexpr int kArrowGap = 8;
constexpr int kCaptionGap = 8;

// Picks the skin frame: 1 for an enabled item under the pointer, else 2 when selected, else 0. A
// disabled item under the pointer falls through to the selected test.
int SkinFrame(const TMenuItemEx& item) {
    if (item.Enabled && item.MouseOver()) return 1;
    return item.Selected() ? 2 : 0;
}

} // namespace

TItemRenderer::TItemRenderer(const TPopupMenuEx& menu, int width) : FMenu(menu), FWidth(width) {}

int TItemRenderer::RunHeight(int first, int last) const {
    // Starting one space below zero counts n-1 spaces for n items: three 31-pixel items with
    // ItemSpace 2 give -2 + 3 × 33 = 97. An empty run (first > last) would give -2 and is clamped
    // to 0.
    int height = -FMenu.ItemSpace();
    for (int i = first; i <= last; ++i)
        height += FMenu.Items(i)->Height() + FMenu.ItemSpace();
    return qMax(height, 0);
}

QImage TItemRenderer::Render(int first, int last, int height) const {
    QImage colour = NewLayer(FWidth, height);
    QImage mask = NewLayer(FWidth, height);
    {
        QPainter colourPainter(&colour);
        QPainter maskPainter(&mask);
        int y = 0;
        // A negative first is raised to 0, and the loop stops after last, at the end of the menu,
        // or once y reaches height. An item that starts above height is still drawn even if the
        // bottom cuts it off.
        for (int i = qMax(first, 0); i <= last && i < FMenu.Count() && y < height; ++i) {
            DrawItem(colourPainter, maskPainter, *FMenu.Items(i), y);
            y += FMenu.Items(i)->Height() + FMenu.ItemSpace();
        }
    }
    QImage merged = NewLayer(FWidth, height);
    Merge(colour, mask, merged);
    return merged;
}

void TItemRenderer::DrawItem(QPainter& colour, QPainter& mask, const TMenuItemEx& item,
                             int y) const {
    const QImage picture = ItemPicture(item);
    colour.drawImage(0, y, picture);
    QImage pictureColour = NewLayer(picture.width(), picture.height());
    QImage pictureMask = NewLayer(picture.width(), picture.height());
    Split(picture, pictureColour, pictureMask);
    mask.drawImage(0, y, pictureMask);
    if (!item.Separator()) DrawTexts(colour, mask, item, y);
}

QImage TItemRenderer::ItemPicture(const TMenuItemEx& item) const {
    const int h = item.Height();
    QImage picture = NewLayer(FWidth, h);
    QPainter painter(&picture);
    const QRect all(0, 0, FWidth, h);
    // A separator gets only its own nine-slice picture, with no icons and no arrow, and DrawItem
    // skips its texts.
    if (item.Separator()) {
        DrawNineSlice(painter, all, FMenu.MenuSeparatorImage(), FMenu.MenuItemBorder());
        return picture;
    }
    DrawNineSlice(painter, all, FMenu.MenuItemSkin().Frame(SkinFrame(item)),
                  FMenu.MenuItemBorder());
    DrawIcons(painter, item, h);
    // The arrow marks items with children: right-aligned kArrowGap from the edge, vertically
    // centred, frame 0 when selected and 1 otherwise.
    if (item.Count() > 0) {
        const TThreeStatePicture& arrow = FMenu.SubMenuSkin();
        arrow.DrawFrame(painter, FWidth - arrow.FrameWidth() - kArrowGap,
                        (h - arrow.FrameHeight()) / 2, item.Selected() ? 0 : 1);
    }
    painter.end();
    return item.Enabled ? picture : GreyCopy(picture);
}

void TItemRenderer::DrawIcons(QPainter& painter, const TMenuItemEx& item, int height) const {
    if (const TPngImageList* left = FMenu.ImageList(); left && item.ImageIndex >= 0)
        left->Draw(painter, kLeftIconX, (height - left->Height()) / 2, item.ImageIndex);
    if (const TPngImageList* right = FMenu.ImageList2(); right && item.ImageIndex2() >= 0) {
        right->Draw(painter, FWidth - right->Width() - kRightIconGap,
                    (height - right->Height()) / 2, item.ImageIndex2());
    }
}

void TItemRenderer::DrawTexts(QPainter& colour, QPainter& mask, const TMenuItemEx& item,
                              int y) const {
    const int h = item.Height();
    const TMenuFont* font = !item.Enabled     ? FMenu.DisabledFont()
                            : item.Selected() ? FMenu.SelectedFont()
                                              : FMenu.Font();
    // Captions start kCaptionGap past the left icon column: at 30 with 22-pixel icons, at 8 with
    // no left list.
    const int captionX = (FMenu.ImageList() ? FMenu.ImageList()->Width() : 0) + kCaptionGap;
    DrawText(colour, mask, *font, captionX, y, h, item.Caption);
    if (item.ShortCut.isEmpty()) return;
    const TMenuFont* shortcutFont = item.Enabled ? FMenu.ShortCutFont() : FMenu.DisabledFont();
    const QString text = item.ShortCutText();
    // The shortcut text ends ShortCurSpace pixels before the right edge, 5 by default.
    const int x =
        FWidth - QFontMetrics(shortcutFont->Font).horizontalAdvance(text) - item.ShortCurSpace();
    DrawText(colour, mask, *shortcutFont, x, y, h, text);
}

void TItemRenderer::DrawText(QPainter& colour, QPainter& mask, const TMenuFont& font, int x, int y,
                             int h, const QString& text) const {
    const QFontMetrics metrics(font.Font);
    // Centres the font's line in the item: with h 31, a metrics height of 16 and an ascent of 13,
    // the baseline is y + 7 + 13 = y + 20.
    const QPoint baseline(x, y + (h - metrics.height()) / 2 + metrics.ascent());
    colour.setFont(font.Font);
    colour.setPen(font.Color);
    colour.drawText(baseline, text);
    // White on the mask: the text's pixels become opaque after the merge.
    mask.setFont(font.Font);
    mask.setPen(Qt::white);
    mask.drawText(baseline, text);
}
