// Placeholder: the field dialog lands with its own change.
#include "editor/field_dialog.h"
BOOL FIELDDLGPROC(HWND, UINT, WPARAM, LPARAM) { return FALSE; }
