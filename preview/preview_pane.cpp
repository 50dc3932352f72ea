// Placeholder: the preview pane lands with its own change.
#include "preview/preview_pane.h"
HWND hW = nullptr;
int16_t bInit = 0;
int16_t bEditModify = 0;
FARPROC lpfnTP = nullptr;
LRESULT WNDPROC(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) { return DefWindowProc(hWnd, msg, wParam, lParam); }
