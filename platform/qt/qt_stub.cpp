// Placeholder bodies until the Qt backend lands.
#include "platform/win.h"

// Stands in for the windowing calls with bodies that do nothing, so code written against
// platform/win.h can link without a working backend. No state is kept and no argument is read:
// each function with a result returns its type's zero value, and the two void ones have empty
// bodies. No window procedure, dialog procedure or timer callback is ever run from here. Functions
// such as CreateWindow and WinHelp also have full bodies in qt_windows.cpp and qt_help.cpp, so a
// program links either those or these, not both.
const char* const IDC_ARROW = "IDC_ARROW";

// The braces value-initialise whatever the return type is: 0 for a number, FALSE for a BOOL, null
// for a pointer. Here that is atom 0, the same answer the full RegisterClass gives when it refuses
// a class.
ATOM RegisterClass([[maybe_unused]] const WNDCLASS* wc) { return {}; }
// The null handle means creation failed, and no WM_CREATE is delivered, so whatever a program sets
// up in that handler does not happen.
HWND CreateWindow([[maybe_unused]] const char* className, [[maybe_unused]] const char* windowName, [[maybe_unused]] DWORD style, [[maybe_unused]] int x, [[maybe_unused]] int y, [[maybe_unused]] int width, [[maybe_unused]] int height, [[maybe_unused]] HWND parent, [[maybe_unused]] HMENU hMenu, [[maybe_unused]] HINSTANCE hInstance, [[maybe_unused]] void* param) { return {}; }
BOOL DestroyWindow([[maybe_unused]] HWND hwnd) { return {}; }
BOOL IsWindow([[maybe_unused]] HWND hwnd) { return {}; }
BOOL ShowWindow([[maybe_unused]] HWND hwnd, [[maybe_unused]] int nCmdShow) { return {}; }
BOOL UpdateWindow([[maybe_unused]] HWND hwnd) { return {}; }
BOOL InvalidateRect([[maybe_unused]] HWND hwnd, [[maybe_unused]] const RECT* rect, [[maybe_unused]] BOOL erase) { return {}; }
LRESULT DefWindowProc([[maybe_unused]] HWND hwnd, [[maybe_unused]] UINT msg, [[maybe_unused]] WPARAM wParam, [[maybe_unused]] LPARAM lParam) { return {}; }
// A result of 0 looks the same as a handler that answered 0, so callers cannot tell from it that
// nothing was delivered.
LRESULT SendMessage([[maybe_unused]] HWND hwnd, [[maybe_unused]] UINT msg, [[maybe_unused]] WPARAM wParam, [[maybe_unused]] LPARAM lParam) { return {}; }
BOOL PostMessage([[maybe_unused]] HWND hwnd, [[maybe_unused]] UINT msg, [[maybe_unused]] WPARAM wParam, [[maybe_unused]] LPARAM lParam) { return {}; }
// FALSE is what a classic loop takes for WM_QUIT, so while (GetMessage(...)) ends at its first
// test instead of spinning. msg is not filled in, so an exit code read from its wParam afterwards
// is whatever the caller stored there.
BOOL GetMessage([[maybe_unused]] MSG* msg, [[maybe_unused]] HWND hwnd, [[maybe_unused]] UINT filterMin, [[maybe_unused]] UINT filterMax) { return {}; }
BOOL TranslateMessage([[maybe_unused]] const MSG* msg) { return {}; }
LRESULT DispatchMessage([[maybe_unused]] const MSG* msg) { return {}; }
void PostQuitMessage([[maybe_unused]] int exitCode) { }
// Returns 0 without writing a terminator, so the buffer keeps its earlier contents; the full
// version stores an empty string in a usable buffer even for a dead window.
int GetWindowText([[maybe_unused]] HWND hwnd, [[maybe_unused]] char* buffer, [[maybe_unused]] int maxCount) { return {}; }
int GetWindowTextLength([[maybe_unused]] HWND hwnd) { return {}; }
BOOL SetWindowText([[maybe_unused]] HWND hwnd, [[maybe_unused]] const char* text) { return {}; }
HWND GetFocus() { return {}; }
HWND SetFocus([[maybe_unused]] HWND hwnd) { return {}; }
HWND GetParent([[maybe_unused]] HWND hwnd) { return {}; }
// rect is left untouched, not zeroed, so FALSE is the only sign that it holds no size.
BOOL GetClientRect([[maybe_unused]] HWND hwnd, [[maybe_unused]] RECT* rect) { return {}; }
BOOL GetWindowRect([[maybe_unused]] HWND hwnd, [[maybe_unused]] RECT* rect) { return {}; }
BOOL SetWindowPos([[maybe_unused]] HWND hwnd, [[maybe_unused]] HWND insertAfter, [[maybe_unused]] int x, [[maybe_unused]] int y, [[maybe_unused]] int cx, [[maybe_unused]] int cy, [[maybe_unused]] UINT flags) { return {}; }
BOOL MoveWindow([[maybe_unused]] HWND hwnd, [[maybe_unused]] int x, [[maybe_unused]] int y, [[maybe_unused]] int cx, [[maybe_unused]] int cy, [[maybe_unused]] BOOL repaint) { return {}; }
// 0 means no timer was started, and proc is not kept.
UINT SetTimer([[maybe_unused]] HWND hwnd, [[maybe_unused]] UINT id, [[maybe_unused]] UINT elapseMs, [[maybe_unused]] TIMERPROC proc) { return {}; }
BOOL KillTimer([[maybe_unused]] HWND hwnd, [[maybe_unused]] UINT id) { return {}; }
// Gives back null, not proc itself, so the result cannot be called as the full version's can.
FARPROC MakeProcInstance([[maybe_unused]] FARPROC proc, [[maybe_unused]] HINSTANCE hInstance) { return {}; }
void FreeProcInstance([[maybe_unused]] FARPROC proc) { }
HICON LoadIcon([[maybe_unused]] HINSTANCE hInstance, [[maybe_unused]] const char* name) { return {}; }
HCURSOR LoadCursor([[maybe_unused]] HINSTANCE hInstance, [[maybe_unused]] const char* name) { return {}; }
HGDIOBJ GetStockObject([[maybe_unused]] int object) { return {}; }
HDC GetDC([[maybe_unused]] HWND hwnd) { return {}; }
int ReleaseDC([[maybe_unused]] HWND hwnd, [[maybe_unused]] HDC hdc) { return {}; }
// The device context is null and ps stays as the caller had it, including its paint rectangle.
HDC BeginPaint([[maybe_unused]] HWND hwnd, [[maybe_unused]] PAINTSTRUCT* ps) { return {}; }
BOOL EndPaint([[maybe_unused]] HWND hwnd, [[maybe_unused]] const PAINTSTRUCT* ps) { return {}; }
BOOL GetTextMetrics([[maybe_unused]] HDC hdc, [[maybe_unused]] TEXTMETRIC* tm) { return {}; }
DWORD GetTextExtent([[maybe_unused]] HDC hdc, [[maybe_unused]] const char* text, [[maybe_unused]] int count) { return {}; }
BOOL TextOut([[maybe_unused]] HDC hdc, [[maybe_unused]] int x, [[maybe_unused]] int y, [[maybe_unused]] const char* text, [[maybe_unused]] int count) { return {}; }
// 0 matches no button id (IDOK is 1), so a test for a particular answer fails.
int MessageBox([[maybe_unused]] HWND owner, [[maybe_unused]] const char* text, [[maybe_unused]] const char* caption, [[maybe_unused]] UINT type) { return {}; }
// FALSE reads like a cancelled dialog, and ofn and its file name buffer are unchanged.
BOOL GetOpenFileName([[maybe_unused]] OPENFILENAME* ofn) { return {}; }
BOOL GetSaveFileName([[maybe_unused]] OPENFILENAME* ofn) { return {}; }
BOOL WinHelp([[maybe_unused]] HWND hwnd, [[maybe_unused]] const char* helpFile, [[maybe_unused]] UINT command, [[maybe_unused]] DWORD data) { return {}; }
// Returns at once without running proc, so no WM_INITDIALOG arrives and no EndDialog result can
// come back through here.
int DialogBox([[maybe_unused]] HINSTANCE hInstance, [[maybe_unused]] const char* templateName, [[maybe_unused]] HWND owner, [[maybe_unused]] DLGPROC proc) { return {}; }
BOOL EndDialog([[maybe_unused]] HWND hDlg, [[maybe_unused]] int result) { return {}; }
HWND GetDlgItem([[maybe_unused]] HWND hDlg, [[maybe_unused]] int id) { return {}; }
LRESULT SendDlgItemMessage([[maybe_unused]] HWND hDlg, [[maybe_unused]] int id, [[maybe_unused]] UINT msg, [[maybe_unused]] WPARAM wParam, [[maybe_unused]] LPARAM lParam) { return {}; }
BOOL CheckDlgButton([[maybe_unused]] HWND hDlg, [[maybe_unused]] int id, [[maybe_unused]] UINT check) { return {}; }
UINT IsDlgButtonChecked([[maybe_unused]] HWND hDlg, [[maybe_unused]] int id) { return {}; }
BOOL CheckRadioButton([[maybe_unused]] HWND hDlg, [[maybe_unused]] int firstId, [[maybe_unused]] int lastId, [[maybe_unused]] int checkId) { return {}; }
// translated is not written, so a caller that checks it sees its own starting value beside the 0.
UINT GetDlgItemInt([[maybe_unused]] HWND hDlg, [[maybe_unused]] int id, [[maybe_unused]] BOOL* translated, [[maybe_unused]] BOOL isSigned) { return {}; }
BOOL SetDlgItemInt([[maybe_unused]] HWND hDlg, [[maybe_unused]] int id, [[maybe_unused]] UINT value, [[maybe_unused]] BOOL isSigned) { return {}; }
int GetDlgItemText([[maybe_unused]] HWND hDlg, [[maybe_unused]] int id, [[maybe_unused]] char* buffer, [[maybe_unused]] int maxCount) { return {}; }
BOOL SetDlgItemText([[maybe_unused]] HWND hDlg, [[maybe_unused]] int id, [[maybe_unused]] const char* text) { return {}; }
