// The moment the preview shows: live (the clock), or a moment the user chose with "Preview at...",
// which every one-second tick moves on by a second; and the dialog that takes it.
#pragma once

#include <string>

#include "dates/local_time.h"
#include "platform/win.h"

// Controls of the "PreviewAtDlg" dialog.
enum : int { IDC_ATDATE = 501, IDC_ATTIME = 502 };

// --- State -------------------------------------------------------------------------------
extern bool preview_live;              // true: the preview shows the clock's moment
extern clock_reading preview_reading;  // the moment shown while not live

// Shows every field at the reading (the clock source answers it) / at the clock's moment again.
// Both parse the text again, so that dates worked out from the present moment follow.
void moment_set(const clock_reading& r);
void moment_go_live();
// The one-second tick: a chosen moment moves on by a second.
void moment_tick();
// Live again, without touching the clock, as a new main window starts.
void moment_reset();

// "Live", or "Preview at YYYY-MM-DD HH:MM:SS".
std::string moment_text();

BOOL PREVIEWATDLGPROC(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
