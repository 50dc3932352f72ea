// The clock icon, drawn with shapes only so that it can be rendered without a display, by the
// program for its windows and at build time for the desktop's icon theme.
#pragma once

#include <QImage>

QImage clock_image(int size);  // a square image, transparent around the clock face
