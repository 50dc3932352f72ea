// The preview pane's window procedure: owns the ob stream buffer, takes its text from the
// program that hosts it, redraws every second and re-parses when the text has changed.
#pragma once

#include <cstdint>

#include "platform/win.h"

constexpr UINT kPreviewTimerId = 401;
constexpr UINT kPreviewTimerMs = 1000;
constexpr const char* kPreviewClass = "RenderYorvane";

// What the pane asks of the program whose text it shows. Without them the pane shows the text
// that mdata holds when it is created and never takes another.
struct pane_text_hooks {
  bool (*open)();   // puts a new text in mdata as the pane is created; false: no memory
  void (*tick)();   // at every tick before the drawing: takes a changed text and parses it again
  void (*close)();  // the pane goes: the text is released
};

// --- State -------------------------------------------------------------------------------
extern HINSTANCE hInst;      // the program instance
extern const char szTitle[]; // "Yorvane Editor": the program's title
extern HWND hW;              // the preview pane
extern int16_t bInit;        // 1 when a text is loaded and may be drawn
extern FARPROC lpfnTP;       // the timer's procedure instance
extern pane_text_hooks pane_text;  // the text's owner; the editor sets it
// Counts the texts the pane has shown: a parse of a new or changed text moves it on, the
// compile of the same text again at a tick does not.
extern uint32_t pane_text_serial;
// Who draws the pane's lines when set: a program that shows them in a look of its own. whole is
// true when all of the pane is to be painted (WM_PAINT), false when only what changed needs to
// be. Null: the layout draws them (render_ob(1)).
extern void (*pane_draw_hook)(bool whole);

LRESULT WNDPROC(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Draws the pane's lines now, as they read at the present moment: through pane_draw_hook when
// set, else the layout's drawing walk.
void pane_draw();

// Hands the markup layer the preview's part at start-up: every parse resets the layout's sizing,
// and a caption word titles the pane (hW).
void preview_attach();
