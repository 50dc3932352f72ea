// The windowing calls the editor makes, under their classic names.
// Two backends implement them: platform/qt (real windows) and platform/headless (in memory).
#pragma once

#include <cstddef>
#include <cstdint>

// ---------------------------------------------------------------------------
// Basic types. Handles are opaque; each backend defines the structs behind them.
// ---------------------------------------------------------------------------
struct WinWindow;
struct WinDC;
struct WinInstance;
struct WinObject;  // icons, cursors, brushes, menus: anything a backend hands out by name

typedef WinWindow* HWND;
typedef WinDC* HDC;
typedef WinInstance* HINSTANCE;
typedef WinObject* HICON;
typedef WinObject* HCURSOR;
typedef WinObject* HBRUSH;
typedef WinObject* HMENU;
typedef WinObject* HGDIOBJ;
typedef WinObject* HFONT;

typedef int BOOL;
typedef unsigned int UINT;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef uintptr_t WPARAM;
typedef intptr_t LPARAM;
typedef intptr_t LRESULT;
typedef uint16_t ATOM;

constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;

typedef LRESULT (*WNDPROCFN)(HWND, UINT, WPARAM, LPARAM);
typedef BOOL (*DLGPROC)(HWND, UINT, WPARAM, LPARAM);
// A procedure instance: any window or dialog procedure, or a timer callback, which has the
// window-procedure signature and receives WM_TIMER with the timer id in wParam.
typedef WNDPROCFN TIMERPROC;
typedef void* FARPROC;

constexpr WORD LOWORD(DWORD v) { return WORD(v & 0xFFFF); }
constexpr WORD HIWORD(DWORD v) { return WORD((v >> 16) & 0xFFFF); }
constexpr DWORD MAKELONG(WORD lo, WORD hi) { return DWORD(lo) | (DWORD(hi) << 16); }

struct RECT {
  int left, top, right, bottom;
};

struct POINT {
  int x, y;
};

struct TEXTMETRIC {
  int tmHeight;            // cell height of the font
  int tmAscent;
  int tmDescent;
  int tmExternalLeading;   // extra space between rows
  int tmAveCharWidth;
  int tmMaxCharWidth;
};

struct PAINTSTRUCT {
  HDC hdc;
  BOOL fErase;
  RECT rcPaint;
};

struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

struct WNDCLASS {
  UINT style;
  WNDPROCFN lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  const char* lpszMenuName;
  const char* lpszClassName;
};

struct OPENFILENAME {
  DWORD lStructSize;
  HWND hwndOwner;
  HINSTANCE hInstance;
  const char* lpstrFilter;  // pairs of zero-terminated strings, ended by an empty one
  char* lpstrCustomFilter;
  DWORD nMaxCustFilter;
  DWORD nFilterIndex;       // 1 = first pair
  char* lpstrFile;          // in: initial name (may be empty); out: chosen full path
  DWORD nMaxFile;           // size of lpstrFile, terminating zero included
  char* lpstrFileTitle;     // out: file name without its folder (may be null)
  DWORD nMaxFileTitle;
  const char* lpstrInitialDir;
  const char* lpstrTitle;
  DWORD Flags;
  WORD nFileOffset;
  WORD nFileExtension;
  const char* lpstrDefExt;  // appended (with a dot) when the chosen name has no extension
};

// ---------------------------------------------------------------------------
// Messages
// ---------------------------------------------------------------------------
constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_MOVE = 0x0003;
constexpr UINT WM_SIZE = 0x0005;       // lParam = MAKELONG(client width, client height)
constexpr UINT WM_ACTIVATE = 0x0006;   // a top-level window came to the front or left it
constexpr WPARAM WA_INACTIVE = 0;      // WM_ACTIVATE's wParam: it left the front
constexpr WPARAM WA_ACTIVE = 1;        // it came to the front
constexpr UINT WM_SETFOCUS = 0x0007;
constexpr UINT WM_KILLFOCUS = 0x0008;
constexpr UINT WM_SETTEXT = 0x000C;
constexpr UINT WM_GETTEXT = 0x000D;
constexpr UINT WM_GETTEXTLENGTH = 0x000E;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUIT = 0x0012;
// The desktop session ends (a logout, a shutdown) or the program is told to end (SIGTERM,
// SIGHUP): sent to every top-level window with wParam TRUE. No question can be asked any more;
// the program keeps what it must at once, and the backend ends it after the message.
constexpr UINT WM_ENDSESSION = 0x0016;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_CHAR = 0x0102;       // wParam = the character's Unicode code
constexpr UINT WM_INITDIALOG = 0x0110;
constexpr UINT WM_COMMAND = 0x0111;    // wParam = id; lParam = MAKELONG(control handle low, notification)
constexpr UINT WM_TIMER = 0x0113;      // wParam = timer id
// A file was dropped on the window: wParam = const char*, the file's full path, valid during
// the call. Sent to the top-level window after the drop has ended, so that it may ask questions.
constexpr UINT WM_DROPFILES = 0x0233;
constexpr UINT WM_CUT = 0x0300;
constexpr UINT WM_COPY = 0x0301;
constexpr UINT WM_PASTE = 0x0302;
constexpr UINT WM_CLEAR = 0x0303;
constexpr UINT WM_USER = 0x0400;

// Edit-box messages (sent to an "EDIT" window).
// EM_GETSEL: returns MAKELONG(start, end) cut to 16 bits each; when wParam or lParam is not 0
// it points to a DWORD that receives the full start or end offset. Offsets count the bytes of
// the box's UTF-8 text, a line end as two (CR LF); an offset inside a character means its start.
constexpr UINT EM_GETSEL = WM_USER + 0;
constexpr UINT EM_SETSEL = WM_USER + 1;      // wParam = start, lParam = end (-1 = end of text)
constexpr UINT EM_GETMODIFY = WM_USER + 8;   // 1032: nonzero when the user changed the text
constexpr UINT EM_SETMODIFY = WM_USER + 9;   // 1033: wParam = new flag
// EM_REPLACESEL (multi-line boxes): lParam = const char*, the text that replaces the selection
// as one step of the box's undo; the caret follows it. The program's change: the modify flag is
// left as it is. wParam is not used.
constexpr UINT EM_REPLACESEL = WM_USER + 18;
// EM_LIMITTEXT: wParam = the most the box takes (0 = no limit): bytes of a multi-line box's text,
// characters of a one-line box's. A keystroke or paste refused there sends EN_MAXTEXT.
constexpr UINT EM_LIMITTEXT = WM_USER + 21;
// The box's undo: EM_UNDO takes back the last step, EM_REDO does it again (the user's keys
// Ctrl+Z and Ctrl+Shift+Z or Ctrl+Y); both are changes of the user's and set the modify flag.
// EM_CANUNDO and EM_CANREDO: nonzero when there is a step to take back or do again.
// SetWindowText empties both.
constexpr UINT EM_CANUNDO = WM_USER + 22;
constexpr UINT EM_UNDO = WM_USER + 23;
constexpr UINT EM_REDO = WM_USER + 84;
constexpr UINT EM_CANREDO = WM_USER + 85;
constexpr UINT EM_SCROLLCARET = WM_USER + 49;  // scroll the box so that the caret shows
// Lines of a multi-line box are the text's own lines (ended by CR LF), not the wrapped rows.
constexpr UINT EM_LINEINDEX = WM_USER + 11;     // wParam = line (-1 = the caret's); returns its first offset
constexpr UINT EM_LINEFROMCHAR = WM_USER + 25;  // wParam = offset (-1 = the caret); returns its line from 0
constexpr UINT EM_GETCARETINDEX = WM_USER + 50; // returns the caret's offset (the moving end of a selection)
constexpr UINT EM_SETEVENTMASK = WM_USER + 69;  // wParam = the ENM_ notifications the box sends
constexpr DWORD ENM_SELCHANGE = 0x00080000;     // send EN_SELCHANGE

// Combo-box (drop-down list) messages. They share numbers with the edit messages; the
// receiving window's kind decides.
constexpr UINT CB_ADDSTRING = WM_USER + 3;    // lParam = const char*; returns the position
constexpr UINT CB_GETCURSEL = WM_USER + 7;    // returns the selected position or CB_ERR
constexpr UINT CB_RESETCONTENT = WM_USER + 11;
constexpr UINT CB_SETCURSEL = WM_USER + 14;   // wParam = position, (WPARAM)-1 selects nothing
constexpr UINT CB_GETCOUNT = WM_USER + 6;
constexpr LRESULT CB_ERR = -1;

// Button messages.
constexpr UINT BM_GETCHECK = WM_USER + 0;
constexpr UINT BM_SETCHECK = WM_USER + 1;

// Notification codes (high word of lParam of WM_COMMAND from a control).
constexpr WORD BN_CLICKED = 0;
constexpr WORD EN_SETFOCUS = 0x0100;
constexpr WORD EN_KILLFOCUS = 0x0200;
constexpr WORD EN_CHANGE = 0x0300;     // the user changed the text (sent to the box's parent)
constexpr WORD EN_MAXTEXT = 0x0501;    // typing was refused at the box's limit
constexpr WORD EN_SELCHANGE = 0x0702;  // the caret or the selection moved (with ENM_SELCHANGE)
constexpr WORD CBN_SELCHANGE = 1;
constexpr WORD CBN_SETFOCUS = 3;
constexpr WORD CBN_KILLFOCUS = 4;
constexpr WORD CBN_DROPDOWN = 7;

// ---------------------------------------------------------------------------
// Styles and flags
// ---------------------------------------------------------------------------
constexpr DWORD WS_OVERLAPPED = 0x00000000;
constexpr DWORD WS_TABSTOP = 0x00010000;
constexpr DWORD WS_GROUP = 0x00020000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_HSCROLL = 0x00100000;
constexpr DWORD WS_VSCROLL = 0x00200000;
constexpr DWORD WS_DLGFRAME = 0x00400000;
constexpr DWORD WS_BORDER = 0x00800000;
constexpr DWORD WS_CAPTION = 0x00C00000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_THICKFRAME = 0x00040000;
constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
constexpr DWORD WS_OVERLAPPEDWINDOW =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;

constexpr DWORD ES_LEFT = 0x0000;
constexpr DWORD ES_MULTILINE = 0x0004;
constexpr DWORD ES_AUTOVSCROLL = 0x0040;
constexpr DWORD ES_AUTOHSCROLL = 0x0080;

constexpr DWORD DS_MODALFRAME = 0x0080;

constexpr int CW_USEDEFAULT = int(0x8000);

constexpr UINT SWP_NOSIZE = 0x0001;
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_NOZORDER = 0x0004;
constexpr UINT SWP_NOACTIVATE = 0x0010;

constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOW = 5;

// Message boxes.
constexpr UINT MB_OK = 0x0000;
constexpr UINT MB_OKCANCEL = 0x0001;
constexpr UINT MB_YESNOCANCEL = 0x0003;
constexpr UINT MB_YESNO = 0x0004;
constexpr UINT MB_ICONHAND = 0x0010;        // stop icon
constexpr UINT MB_ICONSTOP = MB_ICONHAND;
constexpr UINT MB_ICONQUESTION = 0x0020;
constexpr UINT MB_ICONEXCLAMATION = 0x0030;
constexpr UINT MB_ICONINFORMATION = 0x0040;
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// File dialogs.
constexpr DWORD OFN_READONLY = 0x0001;
constexpr DWORD OFN_OVERWRITEPROMPT = 0x0002;
constexpr DWORD OFN_HIDEREADONLY = 0x0004;
constexpr DWORD OFN_PATHMUSTEXIST = 0x0800;
constexpr DWORD OFN_FILEMUSTEXIST = 0x1000;

// Help.
constexpr UINT HELP_CONTEXT = 0x0001;   // data = the topic's context number
constexpr UINT HELP_QUIT = 0x0002;
constexpr UINT HELP_CONTENTS = 0x0003;

// Stock objects and named resources.
constexpr int WHITE_BRUSH = 0;
constexpr int SYSTEM_FONT = 13;
// The desktop theme's colour of window faces (dialogs, bars). A window whose class has this
// colour's brush is drawn in the theme's colours: its face, and its text in the theme's colour
// for text on faces; a window of the white brush draws black text on white.
constexpr int COLOR_BTNFACE = 15;
HBRUSH GetSysColorBrush(int index);
extern const char* const IDC_ARROW;

// ---------------------------------------------------------------------------
// Resources: plain data that the program supplies (editor/resources.cpp) and that each
// backend builds windows from, as a Windows program carries its resources.
// ---------------------------------------------------------------------------
struct MenuItemTemplate {
  int level;         // 0 = top-level item of the menu bar, 1 = item of the popup above it
  const char* text;  // with "&" mnemonics and "\t" before a key name; null = separator
  int id;            // command id sent with WM_COMMAND; 0 for a popup title
  int list = 0;      // above 0: a submenu of at most this many entries that the program fills
                     // with SetMenuList; entry k sends the command id + 1 + k
};

struct MenuTemplate {
  const char* name;
  const MenuItemTemplate* items;
  int count;
};

// Keys that send a command to the window that has the menu of the same name, wherever the
// focus is inside it (unless the focused box uses the key itself, as an edit box uses Ctrl+Z).
struct AccelItemTemplate {
  const char* key;  // "Ctrl+Shift+S", "F1", "Delete"
  int id;           // command id sent with WM_COMMAND
};

struct AcceleratorTemplate {
  const char* name;
  const AccelItemTemplate* items;
  int count;
};

enum class ControlKind {
  GroupBox,      // frame with a caption
  Label,         // static text (left aligned)
  Icon,          // static icon; text names the icon resource
  RadioButton,   // not auto-exclusive: the dialog procedure checks and unchecks
  CheckBox,      // automatic: flips its own mark when clicked
  PushButton,
  DefPushButton, // the default button (Enter)
  ComboList,     // drop-down list without typing; cy is the height of the opened list.
                 // A backend widens the closed box to its longest entry and opens the list
                 // tall enough for every entry where the screen has room.
  Edit,          // one-line edit box with a border
};

struct ControlTemplate {
  ControlKind kind;
  int id;            // -1 for controls without an id of their own
  const char* text;
  int x, y, cx, cy;  // dialog units
  DWORD style;       // WS_TABSTOP, WS_GROUP, ...
  // What assistive technology calls the control where neither its text nor a label says it.
  // A label whose text has a mnemonic ("&Month") labels the control that begins after it on its
  // line: it names it, and its key moves the focus there.
  const char* name = nullptr;
};

struct DialogTemplate {
  const char* name;
  const char* caption;
  const char* font;   // face name
  int pointsize;
  int x, y, cx, cy;   // dialog units
  DWORD style;
  const ControlTemplate* controls;
  int count;
};

// Supplied by the program: look a resource up by name; null when there is none.
const MenuTemplate* FindMenuTemplate(const char* name);
const DialogTemplate* FindDialogTemplate(const char* name);
const AcceleratorTemplate* FindAcceleratorTemplate(const char* name);
// The help document for a help file name (HTML text), or null.
const char* FindHelpDocument(const char* helpfile);
// The anchor in that document of a topic that WinHelp's HELP_CONTEXT names, or null.
const char* FindHelpTopic(const char* helpfile, DWORD context);

// ---------------------------------------------------------------------------
// Windows
// ---------------------------------------------------------------------------
constexpr const char* kScrollHostClass = "SCROLLHOST";
ATOM RegisterClass(const WNDCLASS* wc);  // 0 when the class exists already
// Built-in classes: "EDIT" (one line, or multi-line with ES_MULTILINE), and kScrollHostClass:
// an area whose children are placed on a surface that scrolls inside it, as large as the area or
// as the children reach, with scroll bars where they reach beyond it. Any registered class.
// For a child window, hMenu carries the child id (cast from an int).
HWND CreateWindow(const char* className, const char* windowName, DWORD style, int x, int y,
                  int width, int height, HWND parent, HMENU hMenu, HINSTANCE hInstance,
                  void* param);
BOOL DestroyWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);
BOOL ShowWindow(HWND hwnd, int nCmdShow);
BOOL UpdateWindow(HWND hwnd);
BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

BOOL GetMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax);  // 0 on WM_QUIT
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessage(const MSG* msg);
void PostQuitMessage(int exitCode);

// Copies at most maxCount-1 bytes, never part of a character.
int GetWindowText(HWND hwnd, char* buffer, int maxCount);
int GetWindowTextLength(HWND hwnd);
// A top-level window's title shows its bytes as UTF-8 (file names on the desktop are), bytes
// that are not UTF-8 as replacement characters. Every other text is UTF-8, and a byte that begins
// no UTF-8 character shows as its Windows-1252 one (platform/text_encoding.h).
BOOL SetWindowText(HWND hwnd, const char* text);

// How assistive technology (a screen reader) presents a window where neither its own text nor a
// label beside it says what it is: its name, and for a window of a registered class what its
// drawing holds. Dialog controls are named by their text, by a label (ControlTemplate) or by
// the name in their template.
enum class AccessibleRole {
  Default,    // what the window's kind makes it: an edit box, a button, a plain pane
  DrawnText,  // the text drawn in it, read as lines from top to bottom
  StatusBar,  // a status bar; each text drawn in it is one of its parts
};
BOOL SetAccessibleName(HWND hwnd, const char* name, AccessibleRole role = AccessibleRole::Default);

HWND GetFocus();
HWND SetFocus(HWND hwnd);
HWND GetParent(HWND hwnd);

// Client rectangle: left and top are 0. Window rectangle: outer size, frame and caption included,
// in screen coordinates for a top-level window and parent-client coordinates for a child.
BOOL GetClientRect(HWND hwnd, RECT* rect);
BOOL GetWindowRect(HWND hwnd, RECT* rect);
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
BOOL MoveWindow(HWND hwnd, int x, int y, int cx, int cy, BOOL repaint);

UINT SetTimer(HWND hwnd, UINT id, UINT elapseMs, TIMERPROC proc);
BOOL KillTimer(HWND hwnd, UINT id);

FARPROC MakeProcInstance(FARPROC proc, HINSTANCE hInstance);
void FreeProcInstance(FARPROC proc);

HICON LoadIcon(HINSTANCE hInstance, const char* name);
HCURSOR LoadCursor(HINSTANCE hInstance, const char* name);
HGDIOBJ GetStockObject(int object);

// ---------------------------------------------------------------------------
// Drawing. A device context starts in the window's font (SetWindowFont; the default font
// unless set), with its text in the window's colours: black on an opaque white background, or
// the theme's colours in a window of the COLOR_BTNFACE brush.
// ---------------------------------------------------------------------------
// A colour as red, green and blue from 0 to 255, packed 0x00BBGGRR.
typedef DWORD COLORREF;
constexpr COLORREF RGB(uint8_t r, uint8_t g, uint8_t b) {
  return COLORREF(r) | (COLORREF(g) << 8) | (COLORREF(b) << 16);
}
constexpr uint8_t GetRValue(COLORREF c) { return uint8_t(c & 0xFF); }
constexpr uint8_t GetGValue(COLORREF c) { return uint8_t((c >> 8) & 0xFF); }
constexpr uint8_t GetBValue(COLORREF c) { return uint8_t((c >> 16) & 0xFF); }
// How TextOut treats the cells behind its text: TRANSPARENT leaves them as they are, OPAQUE
// (the default) fills them in the background colour first.
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;
// A stock font of one width for every character, as a character screen shows text: every
// character takes one cell, tmAveCharWidth wide (tmMaxCharWidth the same): 8 pixels, as a PC
// text screen's, where the system's font has a size that wide. GetTextExtent counts
// the characters times that width, and TextOut draws each character from the left of its own
// cell, in a row of cells as wide as the extent.
constexpr int SYSTEM_FIXED_FONT = 16;

HDC GetDC(HWND hwnd);
int ReleaseDC(HWND hwnd, HDC hdc);
// TRUE when what device contexts draw on the window stays on it until it is painted again
// (WM_PAINT, whose BeginPaint first erases what is invalid): a program may leave what it drew
// as it is and draw again only what changed. FALSE when the window keeps nothing of its own
// (the headless backend keeps a record of what was drawn, not a surface, unless told to).
BOOL KeepsDrawing(HWND hwnd);
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps);
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps);
BOOL GetTextMetrics(HDC hdc, TEXTMETRIC* tm);
// Width (low word) and height (high word) of count bytes drawn on one line, character by
// character (text_encoding.h's char_at), line breaks included. The width is the sum of each
// character's own advance (no kerning or shaping joins neighbours), rounded once to whole
// pixels, so that n bytes never measure wider than n times one pixel more than the widest
// single byte alone.
DWORD GetTextExtent(HDC hdc, const char* text, int count);
BOOL TextOut(HDC hdc, int x, int y, const char* text, int count);
// The colour TextOut draws text in, and the one it fills behind it while the mode is OPAQUE;
// each returns the colour in force before.
COLORREF SetTextColor(HDC hdc, COLORREF colour);
COLORREF SetBkColor(HDC hdc, COLORREF colour);
int SetBkMode(HDC hdc, int mode);  // TRANSPARENT or OPAQUE; returns the mode before, 0 on failure
// A brush that fills in one colour; DeleteObject frees it once no drawing uses it. The stock
// objects are the backend's and are never freed.
HBRUSH CreateSolidBrush(COLORREF colour);
BOOL DeleteObject(HGDIOBJ object);
// Fills the rectangle (its right and bottom edges left out) in the brush's colour.
int FillRect(HDC hdc, const RECT* rect, HBRUSH brush);
// The font the device contexts of a window of a registered class start in: a stock font
// (GetStockObject(SYSTEM_FIXED_FONT) or SYSTEM_FONT); null is the default font again. Its
// measures change at once: a layout made in the old font is to be made again.
BOOL SetWindowFont(HWND hwnd, HFONT font);
// The desktop's warning sound; type is not used.
BOOL MessageBeep(UINT type);

// ---------------------------------------------------------------------------
// Menus and settings
// ---------------------------------------------------------------------------
// Fills the list submenu id of the window's menu (a MenuItemTemplate with list above 0) with
// count entries; "&" marks a mnemonic as in the templates, and a text shows as UTF-8 (file
// names), bytes that are not UTF-8 as replacement characters. Entries beyond the template's list are left out; without
// entries the submenu shows greyed. FALSE when the window has no such submenu.
BOOL SetMenuList(HWND hwnd, int id, const char* const* texts, int count);
// Shows (check TRUE) or takes away the check mark of the item of command id in the window's
// menu: the mark of a choice that is on. FALSE when the menu has no such item.
BOOL CheckMenuCommand(HWND hwnd, int id, BOOL check);

// Values kept between runs, as the desktop keeps a program's settings: the Qt backend with
// QSettings, the headless one in memory until its reset. Bytes are kept as given.
// Copies the value of key in section, or def when none is kept, cut to size - 1 bytes with a
// terminating zero; returns the bytes copied.
DWORD GetProfileString(const char* section, const char* key, const char* def, char* buffer,
                       DWORD size);
// Keeps value under key in section; a null value removes the key.
BOOL WriteProfileString(const char* section, const char* key, const char* value);

// ---------------------------------------------------------------------------
// Asking the user
// ---------------------------------------------------------------------------
int MessageBox(HWND owner, const char* text, const char* caption, UINT type);
BOOL GetOpenFileName(OPENFILENAME* ofn);
BOOL GetSaveFileName(OPENFILENAME* ofn);
BOOL WinHelp(HWND hwnd, const char* helpFile, UINT command, DWORD data);

// Modal dialogs run their own loop (timers keep firing) until EndDialog.
int DialogBox(HINSTANCE hInstance, const char* templateName, HWND owner, DLGPROC proc);
BOOL EndDialog(HWND hDlg, int result);
HWND GetDlgItem(HWND hDlg, int id);
LRESULT SendDlgItemMessage(HWND hDlg, int id, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL CheckDlgButton(HWND hDlg, int id, UINT check);
UINT IsDlgButtonChecked(HWND hDlg, int id);
BOOL CheckRadioButton(HWND hDlg, int firstId, int lastId, int checkId);
UINT GetDlgItemInt(HWND hDlg, int id, BOOL* translated, BOOL isSigned);
BOOL SetDlgItemInt(HWND hDlg, int id, UINT value, BOOL isSigned);
int GetDlgItemText(HWND hDlg, int id, char* buffer, int maxCount);
BOOL SetDlgItemText(HWND hDlg, int id, const char* text);
