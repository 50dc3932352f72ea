// The main window's status bar: the body's caret line and column, the text's size against what
// the display reads, the moment the preview shows (or a note in its place), and the encoding
// the text is saved in.
#pragma once

#include <cstdint>
#include <string>

#include "platform/win.h"

constexpr int32_t kDisplayTextLimit = 31743;  // the most bytes of a data text the display reads
constexpr const char* kStatusClass = "YorvaneStatus";

// --- State -------------------------------------------------------------------------------
extern HWND hStatusWnd;  // the status bar

// Registers the class (once) and creates the bar as a child of parent; its place is set later.
HWND status_create(HWND parent);

// Each shows its part again: the caret's line and column in the body box; the size of the text
// the boxes hold (as saving would write it); the moment of the preview.
void status_show_caret();
void status_show_size();
void status_show_moment();
void status_show_encoding();
// Shows a note in the moment's place until the next note, or until it is cleared with "".
void status_note(const std::string& text);

// The parts as shown, separated by tabs: caret, size, moment (or the note), encoding. For tests.
std::string status_text();

// "1,234": a byte count with thousands commas.
std::string with_commas(int64_t n);

LRESULT STATUSPROC(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
