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

LRESULT WNDPROC(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
