// The display directives: caption words that title the preview pane, and the colour, blink,
// border and default-look words of the full-screen text display.
#pragma once

#include <cstdint>

#include "markup/ob_stream.h"

constexpr int kCaptionSize = 80;  // a caption holds at most 79 characters; longer ones are cut

// Border styles of command 5 and the style the default look ("DOSF") and a border without a
// style word record.
constexpr uint8_t kBorderStyleMin = 1;
constexpr uint8_t kBorderStyleMax = 6;
constexpr uint8_t kDefaultBorderStyle = 1;

// --- State -------------------------------------------------------------------------------
extern void (*caption_hook)(const char* caption);  // gets a caption word's text: the pane's title

// --- The directive words (the scanner finds which recogniser takes a word through them) -----

// The words that set the caption from the quoted text behind them.
struct caption_word {
  const char* word;
};
inline constexpr caption_word kCaptionWords[] = {{"CAPTION"}, {"TITLE"}};

// The word of the default look, and the prefix of the border directives.
inline constexpr char kDefaultLookWord[] = "DOSF";
inline constexpr char kBorderPrefix[] = "BORDER";

// The words that append one one-argument command escape.
struct command_word {
  const char* word;
  uint8_t command;
  uint8_t argument;
};
inline constexpr command_word kCommandWords[] = {
    {"BLINK", kCmdBlink, 1},
    {"NOBLINK", kCmdBlink, 0},
    {"NO_BLINK", kCmdBlink, 0},

    {"BK_BLACK", kCmdBackground, 0},
    {"BK_BLUE", kCmdBackground, 1},
    {"BK_GREEN", kCmdBackground, 2},
    {"BK_CYAN", kCmdBackground, 3},
    {"BK_RED", kCmdBackground, 4},
    {"BK_MAGENTA", kCmdBackground, 5},
    {"BK_PURPLE", kCmdBackground, 5},
    {"BK_BROWN", kCmdBackground, 6},
    {"BK_LIGHTGRAY", kCmdBackground, 7},
    {"BK_LIGHTGREY", kCmdBackground, 7},
    {"BK_GRAY", kCmdBackground, 7},
    {"BK_GREY", kCmdBackground, 7},

    {"FG_BLACK", kCmdForeground, 0},
    {"FG_BLUE", kCmdForeground, 1},
    {"FG_GREEN", kCmdForeground, 2},
    {"FG_CYAN", kCmdForeground, 3},
    {"FG_RED", kCmdForeground, 4},
    {"FG_MAGENTA", kCmdForeground, 5},
    {"FG_BROWN", kCmdForeground, 6},
    {"FG_LIGHTGRAY", kCmdForeground, 7},
    {"FG_LIGHTGREY", kCmdForeground, 7},
    {"FG_DARKGREY", kCmdForeground, 8},
    {"FG_DARKGRAY", kCmdForeground, 8},
    {"FG_GREY", kCmdForeground, 8},
    {"FG_LIGHTBLUE", kCmdForeground, 9},
    {"FG_LIGHTGREEN", kCmdForeground, 10},
    {"FG_LIGHTCYAN", kCmdForeground, 11},
    {"FG_LIGHTRED", kCmdForeground, 12},
    {"FG_LIGHTMAGENTA", kCmdForeground, 13},
    {"FG_PINK", kCmdForeground, 13},
    {"FG_LIGHTPURPLE", kCmdForeground, 13},
    {"FG_LIGHTBROWN", kCmdForeground, 14},
    {"FG_YELLOW", kCmdForeground, 14},
    {"FG_WHITE", kCmdForeground, 15},
};

// word: the upper-cased word; rest: the field text behind the word and its blank;
// i: the parse position in the field text, moved past what was taken from rest.
int winproc(const char* word, const char* rest, int* i);
// What winproc does once word is known to be a caption word: the scanner's keyword table knows.
void take_caption(const char* rest, int* i);
int dos_proc(const char* word);

// Appends the command escape 0, 254, command, argument: the one-argument commands.
void put_command(uint8_t command, uint8_t argument);

// The default look's escapes: black background, white text, a fitted border of the default
// style, then yellow text.
void default_look();
