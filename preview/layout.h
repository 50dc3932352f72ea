// The preview layout: walks the ob stream, evaluates every field, breaks the text into justified
// lines of at most 100 characters, draws them into the preview pane and sizes it.
#pragma once

#include <cstdint>

constexpr int kLineLen = 100;      // most characters in a line
constexpr int kLineBufSize = 300;  // lb: the line being built, and the drawn string
constexpr int kLeftoverSize = 120; // leftover: the text of the last field record
constexpr int kTabStop = 5;        // tab stops every 5 characters
constexpr int kFieldBufSize = 300; // the buffer render_data writes a field's text into
constexpr int kMaxBlankRow = 250;  // blank rows of this many blanks or more are not drawn
constexpr int kTextX = 5;          // left edge of every drawn line
constexpr int kBlankFallback = 4;  // width taken for a blank that measures 0 pixels
constexpr int kTitleCaptSize = 200; // TitleCapt

// --- Sizing state, kept between calls ----------------------------------------------------
extern int16_t pixwide;     // width the lines are laid out in; 0: not measured since the parse
extern int16_t linesdeep;   // most lines laid out since the parse
extern int16_t cychar;      // height of one row in pixels
extern int16_t ywide;       // full height of the preview pane, frame included
extern int16_t resizerend;  // 1: move and resize the panes at the end of the next call
extern char TitleCapt[kTitleCaptSize];  // the text's title, without quotes: the pane is that wide
extern void (*place_panes)(int16_t xwide);  // places the panes, this one xwide by ywide (editor)

// display 0 lays out and sizes only; 1 also draws.
void render_ob(int16_t display);

// A new text: the sizing starts again from nothing (pixwide, linesdeep).
void layout_new_text();

// Resets the sizing state. For tests.
void layout_reset();
