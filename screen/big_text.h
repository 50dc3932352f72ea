// Big text: a grid of cells drawn scale times bigger, each cell a block of scale x scale cells.
// A character is drawn from its glyph in a real bitmap font (Terminus, read with FreeType) in
// half blocks, two pixels a cell, so that a countdown reads from across a room; border pieces
// are drawn through the middle of their blocks; colours and blinking stay the cells' own.
#pragma once

#include <cstdint>
#include <string>

#include "screen/grid.h"

constexpr int kMaxScale = 64;  // the largest --scale
// The font the glyphs come from: Terminus Bold of the Debian package fonts-terminus-otb, a bitmap
// font in nine sizes from 6x12 to 16x32 pixels, each twice as high as wide, so that its pixels are
// square in half blocks.
constexpr const char* kBigTextFont = "/usr/share/fonts/opentype/terminus/terminus-bold.otb";

// Opens the font (once; later calls say how the first went). False with *error saying why.
bool big_font_open(std::string* error);

// The largest scale at which a block of need_cols x need_rows cells fits cols x rows; at least 1.
int fitting_scale(int need_cols, int need_rows, int cols, int rows);

// Draws small scale times bigger onto *big of cols x rows cells, centred; what does not fit is
// cut as compose cuts it. Without the font the characters are drawn as full blocks.
void draw_big(const grid& small, int scale, grid* big, int cols, int rows);

// The glyph of a character at a scale: scale pixels wide, 2 x scale high, row by row, 1 for a
// lit pixel; empty when the font has no such character (or is not open).
std::string big_glyph(char32_t c, int scale);
