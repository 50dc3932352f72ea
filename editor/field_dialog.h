// The field dialog: composes the text of one field code from choices in controls.
#pragma once

#include "platform/win.h"

BOOL FIELDDLGPROC(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
