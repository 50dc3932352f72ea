// Placeholder: the main window lands with its own change.
#include "editor/main_window.h"
HINSTANCE hInst = nullptr;
HWND mhW = nullptr, hTitleWnd = nullptr, hEditWnd = nullptr;
int16_t edity = 0, isdirty = 0;
char filename[kFilenameSize] = "YORV.DAT";
const char szTitle[] = "Yorvane for Windows Editor";
const char szProgName[] = "YorvaneEditor";
const char* const def_new = "% Title \"Title here\" DOSF%\r\n";
int WINMAIN(HINSTANCE, HINSTANCE, const char*, int) { return 0; }
LRESULT MAINWNDPROC(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) { return DefWindowProc(hWnd, msg, wParam, lParam); }
BOOL ABOUTDLGPROC(HWND, UINT, WPARAM, LPARAM) { return FALSE; }
