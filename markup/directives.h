// The display directives: caption words that title the preview pane, and the colour, blink,
// border and default-look words of the full-screen text display.
#pragma once

#include <cstdint>

constexpr int kCaptionSize = 80;  // a caption holds at most 79 characters; longer ones are cut

// Border styles of command 5 and the style the default look ("DOSF") and a border without a
// style word record.
constexpr uint8_t kBorderStyleMin = 1;
constexpr uint8_t kBorderStyleMax = 6;
constexpr uint8_t kDefaultBorderStyle = 1;

// --- State -------------------------------------------------------------------------------
extern void (*caption_hook)(const char* caption);  // gets a caption word's text: the pane's title

// word: the upper-cased word; rest: the field text behind the word and its blank;
// i: the parse position in the field text, moved past what was taken from rest.
int winproc(const char* word, const char* rest, int* i);
int dos_proc(const char* word);

// Appends the command escape 0, 254, command, argument: the one-argument commands.
void put_command(uint8_t command, uint8_t argument);
