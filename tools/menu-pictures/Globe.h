#pragma once

#include <QImage>

// The tray icon's 16 x 16 globe. phase runs from 0 to 1 over one loop of the turning
// animation (land repeats around the globe, so the loop is seamless); grey gives the still,
// switched-off look.
QImage DrawGlobe(double phase, bool grey);
