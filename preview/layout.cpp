// Placeholder: the layout lands with its own change.
#include "preview/layout.h"
int16_t pixwide = 0, linesdeep = 0, cychar = 0, ywide = 0, resizerend = 0;
void render_ob(int16_t) {}
void layout_reset() {}
