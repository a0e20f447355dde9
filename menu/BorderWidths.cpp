/*
 * Maps the indices 0 to 3 onto the left, top, right and bottom widths, so callers can loop over
 * the four edges.
 */
#include "menu/BorderWidths.h"

int TBorderWidths::Get(int index) const {
    switch (index) {
    case 0:
        return Left;
    case 1:
        return Top;
    case 2:
        return Right;
    case 3:
        return Bottom;
    // Any other index reads as zero, and Set ignores it.
    default:
        return 0;
    }
}

void TBorderWidths::Set(int index, int width) {
    switch (index) {
    case 0:
        Left = width;
        break;
    case 1:
        Top = width;
        break;
    case 2:
        Right = width;
        break;
    case 3:
        Bottom = width;
        break;
    default:
        break;
    }
}
