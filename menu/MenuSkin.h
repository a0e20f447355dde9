#pragma once

#include <QImage>
#include <QString>

class TPngImageList;
class TPopupMenuEx;

// Registers the built-in menu pictures: skin, menu icons and rating bars.
void InitMenuResources();

// A built-in picture by its resource name ("WINDOW_FRAME", "rating-7", "exit" ...); a null
// image when there is none.
QImage LoadMenuPicture(const QString& name);

// The tray menu's look: dark rounded frame, white bold captions, the built-in skin pictures.
void ApplyTraySkin(TPopupMenuEx& menu);

// The ten 22 x 22 menu icons, in the tray menu's order.
void LoadMenuIcons(TPngImageList& list);
// The eleven 100 x 18 rating bars "rating-0" to "rating-10" (index = rating in half points).
void LoadRatingBars(TPngImageList& list);
