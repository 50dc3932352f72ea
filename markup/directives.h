// The display directives: caption words that title the preview pane, and the colour, blink,
// border and default-look words of the full-screen text display.
#pragma once

constexpr int kCaptionSize = 80;  // a caption holds at most 79 characters

// word: the upper-cased word; rest: the field text behind the word and its blank;
// i: the parse position in the field text, moved past what was taken from rest.
int winproc(const char* word, const char* rest, int* i);
int dos_proc(const char* word);
