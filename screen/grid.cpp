// The display's drawing surface: the characters of text bytes and of border pieces, and the
// lines each border style is drawn in.
#include "screen/grid.h"

namespace {

constexpr char32_t kFirstPrintable = 32;
constexpr char32_t kDelete = 127;
constexpr char32_t kFirstLatin1Printable = 160;  // 128..159 are control characters
constexpr char32_t kUnshown = U'?';

// Each style's pieces in the order of the piece enumeration after none: top left, top right,
// bottom left, bottom right, horizontal, vertical.
struct style_chars {
  char32_t c[6];
};
constexpr style_chars kStyleChars[] = {
    {{U'┌', U'┐', U'└', U'┘', U'┈', U'┊'}},  // THIN: light quadruple dashes
    {{U'┏', U'┓', U'┗', U'┛', U'━', U'┃'}},  // THICK
    {{U'┌', U'┐', U'└', U'┘', U'─', U'│'}},  // SINGLE
    {{U'╔', U'╗', U'╚', U'╝', U'═', U'║'}},  // DOUBLE
    {{U'╒', U'╕', U'╘', U'╛', U'═', U'│'}},  // DOUBLETOP: double top and bottom, single sides
    {{U'╓', U'╖', U'╙', U'╜', U'─', U'║'}},  // SINGLETOP: single top and bottom, double sides
};

constexpr frame_strokes kStyleStrokes[] = {
    {stroke::hairline, stroke::hairline},
    {stroke::heavy, stroke::heavy},
    {stroke::light, stroke::light},
    {stroke::twin, stroke::twin},
    {stroke::twin, stroke::light},
    {stroke::light, stroke::twin},
};

}  // namespace

char32_t shown_char(char32_t c) {
  if (c < kFirstPrintable || (c >= kDelete && c < kFirstLatin1Printable) || c > 0x10FFFF) return kUnshown;
  return c;
}

uint8_t border_style_of(uint8_t style) {
  return style >= kStyleThin && style <= kStyleSingleTop ? style : kStyleThin;
}

char32_t char_of_piece(piece part, uint8_t style) {
  if (part == piece::none) return U' ';
  if (part == piece::half_block) {
    constexpr char32_t kHalves[] = {U' ', U'▀', U'▄', U'█'};
    return kHalves[style & (kUpperHalf | kLowerHalf)];
  }
  return kStyleChars[border_style_of(style) - 1].c[int(part) - 1];
}

frame_strokes strokes_of(uint8_t style) { return kStyleStrokes[border_style_of(style) - 1]; }
