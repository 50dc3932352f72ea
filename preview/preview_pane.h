// The preview pane's window procedure: owns the data text and ob stream buffers, starts on the
// new-file text, redraws every second and re-parses when the text has changed.
#pragma once

#include <cstdint>

#include "platform/win.h"

constexpr UINT kPreviewTimerId = 401;
constexpr UINT kPreviewTimerMs = 1000;
constexpr const char* kPreviewClass = "RenderYorvane";

// --- State -------------------------------------------------------------------------------
extern HWND hW;              // the preview pane
extern int16_t bInit;        // 1 when a text is loaded and may be drawn
extern int16_t bEditModify;  // 1 when the program itself changed the text
extern FARPROC lpfnTP;       // the timer's procedure instance
// Called when a change makes the text unsaved (isdirty goes to 1); the editor sets it to show
// the unsaved marker in its title. Null: nothing more happens.
extern void (*on_unsaved_change)();

LRESULT WNDPROC(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
// What the tick does with a change of either box or of the program's own (bEditModify): marks
// the text unsaved, takes the boxes' text into mdata and parses it again. Commands that replace
// the text or end the program call it first, so that a change typed just before counts.
void take_box_changes();
