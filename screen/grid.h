// The display's drawing surface: a grid of character cells, each a character or a piece of the
// border in the colours of the PC text-mode palette; the terminal, the window and --once draw it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

// Colours of the PC text-mode palette: 0..7 the dark ones, 8..15 their bright forms.
constexpr int kPaletteSize = 16;
constexpr uint8_t kDarkColours = 8;     // backgrounds and the colours of an 8-colour screen
constexpr uint8_t kColourBlack = 0;
constexpr uint8_t kColourRed = 4;
constexpr uint8_t kColourLightGrey = 7;
constexpr uint8_t kColourWhite = 15;

// The colours themselves, as the PC text modes show them: 0xRRGGBB.
constexpr uint32_t kPaletteRgb[kPaletteSize] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

// The PC palette orders its colours blue-green-red, terminals red-green-blue: the terminal's
// number (0..7) of each dark PC colour.
constexpr uint8_t kAnsiOfPc[kDarkColours] = {0, 4, 2, 6, 1, 5, 3, 7};

// Blinking text shows for half a second, then hides for half.
constexpr int kBlinkHalfMs = 500;

// Border styles as the border escape numbers them.
constexpr uint8_t kStyleThin = 1;
constexpr uint8_t kStyleThick = 2;
constexpr uint8_t kStyleSingle = 3;
constexpr uint8_t kStyleDouble = 4;
constexpr uint8_t kStyleDoubleTop = 5;
constexpr uint8_t kStyleSingleTop = 6;

// The pieces a border is made of, and the half blocks big text is drawn with.
enum class piece : uint8_t { none, top_left, top_right, bottom_left, bottom_right, horizontal, vertical, half_block };

// Which halves of a half_block cell are lit (in its foreground colour; the rest shows its
// background): kept in the cell's style.
constexpr uint8_t kUpperHalf = 1;
constexpr uint8_t kLowerHalf = 2;

struct cell {
  char32_t ch = U' ';            // the character shown, when part is none (kWideTail: see there)
  piece part = piece::none;      // a piece of the border instead of a byte
  uint8_t style = kStyleThin;    // the border style of a piece; the lit halves of a half block
  uint8_t fg = kColourWhite;     // 0..15
  uint8_t bg = kColourBlack;     // 0..7
  bool blink = false;            // the character blinks
  uint8_t spare[3] = {};         // unused and zero, so that equal cells are equal bytes

  bool operator==(const cell&) const = default;
};
// Cells compare as their bytes: rows of them are compared and copied whole.
static_assert(std::has_unique_object_representations_v<cell>);

// Whether the n cells from a are the n cells from b.
inline bool same_cells(const cell* a, const cell* b, size_t n) { return std::memcmp(a, b, n * sizeof(cell)) == 0; }

struct grid {
  int cols = 0;
  int rows = 0;
  std::vector<cell> cells;  // rows of cols cells, from the top left

  cell& at(int x, int y) { return cells[size_t(y) * size_t(cols) + size_t(x)]; }
  const cell& at(int x, int y) const { return cells[size_t(y) * size_t(cols) + size_t(x)]; }
  // Makes the grid cols by rows cells, every one of them c; its room is kept for the next size.
  void reset(int cols, int rows, const cell& c);
};

// A wide character (platform/text_encoding.h's cell_width) takes two cells: its own, and the one
// to its right, which holds this (no character) and shows nothing of its own.
constexpr char32_t kWideTail = 0x110000;
// The character a cell shows: control characters, which a screen would obey rather than show,
// appear as a question mark.
char32_t shown_char(char32_t c);

// The Unicode box-drawing character of a border piece in a style. THIN is drawn in the lightest
// lines Unicode has, the light quadruple dashes, with light corners. A half block is its block
// element: upper half, lower half, full block, or a blank.
char32_t char_of_piece(piece part, uint8_t style);

// How a style draws its lines, for a screen that paints them itself.
enum class stroke : uint8_t { hairline, light, heavy, twin };
struct frame_strokes {
  stroke horizontal;  // top and bottom
  stroke vertical;    // the sides
};
frame_strokes strokes_of(uint8_t style);

// A style number as the stream may hold it, brought into 1..6 (anything else is the default 1).
uint8_t border_style_of(uint8_t style);

// A screen that paints its cells itself draws a border piece or a half block with bars.
// A rectangle of pixels: left, top, width and height.
struct bar_rect {
  int x, y, w, h;
};

// The most bars one piece takes: a corner of twin lines both ways.
constexpr int kMaxPieceBars = 4;

// The bars, lit in the cell's foreground colour, that draw the piece of c (a border piece or a
// half block) in the cell at x, y of w by h pixels; the rest of the cell shows its background.
// Returns how many there are (none for a cell that holds a character). A corner is drawn in the
// frame where its lines run right and down from the centre and mirrored into place: lines of a
// twin stroke pair off with the other stroke's twin lines (outer with outer), and a single line
// reaches to the outer of two.
int piece_bars(const cell& c, int x, int y, int w, int h, bar_rect out[kMaxPieceBars]);
