#pragma once

#include <QByteArray>
#include <QImage>

// The globe of the tray icon and of the desktop icons. phase runs from 0 to 1 over one loop
// of the turning animation (land repeats around the globe, so the loop is seamless); grey
// gives the still, switched-off look. size is the edge in pixels.
QImage DrawGlobe(double phase, bool grey, int size = 16);

// The coloured globe at phase 0 as a scalable SVG picture, drawn from the same shapes.
QByteArray GlobeSvg();
