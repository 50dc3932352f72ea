// The application shell: start-up, the main window with its label, boxes and preview pane, every
// menu command, the unsaved-changes question, and the about box.
#pragma once

#include <climits>
#include <cstdint>
#include <string>

#include "editor/file_io.h"
#include "platform/win.h"
#include "preview/preview_pane.h"  // hInst and szTitle, the program's own

constexpr int kFilenameSize = PATH_MAX;  // filename: the system's longest path, zero included

// The main window's single-shot timer that compiles and draws a change of either box: on the
// next turn of the event loop, and in a burst of changes at most once a kFrameIntervalMs, so that
// the preview follows every key without drawing more often than a screen shows frames. A change
// while the timer is waiting does not start it again.
constexpr UINT kTypingTimerId = 402;
constexpr UINT kFrameIntervalMs = 16;
// The wait before drawing a change, when the last frame was drawn ms_since_frame ago.
UINT frame_delay_ms(long long ms_since_frame);

// Menu command ids.
enum : int {
  IDM_FIELDEDIT = 101,
  IDM_NEW = 301, IDM_OPEN = 302, IDM_SAVE = 303, IDM_SAVEAS = 304, IDM_EXIT = 305,
  IDM_HELP = 306, IDM_ABOUT = 307,
  IDM_CUT = 308, IDM_COPY = 309, IDM_PASTE = 310, IDM_DELETE = 311,
  IDM_LEFT = 312, IDM_CENTER = 313, IDM_RIGHT = 314, IDM_NOCOMMA = 315, IDM_COMMA = 316,
  IDM_DST = 317, IDM_NODST = 318,
  IDM_UNDO = 319, IDM_REDO = 320, IDM_SELECTALL = 321,
  IDM_PREVIEWAT = 322, IDM_LIVE = 323,
  IDM_CLOSE = 324, IDM_SHOWDISPLAY = 325, IDM_DISPLAYLOOK = 326,
  IDM_RECENT = 330,  // File > Open Recent; its entries send IDM_RECENT + 1 to + kRecentFiles
};

// --- State -------------------------------------------------------------------------------
extern HWND mhW;              // the main window
extern HWND hTitleWnd;        // the one-line title box
extern HWND hEditWnd;         // the multi-line body box
extern int16_t edity;         // top edge of the body box
extern int16_t isdirty;       // 1 while there are unsaved changes
extern int16_t bEditModify;   // 1 when the program itself changed the text
extern char filename[kFilenameSize];  // the current file; "" when none
extern const char szProgName[];  // "YorvaneEditor"
extern const char* const def_new;  // the text of a new file
extern HWND hRendWnd;         // the preview pane
extern HWND hPreviewHost;     // the area that holds the preview pane and scrolls it
extern int16_t titlex;        // left edge of the title box
extern int16_t titley;        // height of the title box
extern int16_t wininit;       // 1 once the content is built
extern char szFileTitle[kFilenameSize];  // the dialogs' file title buffer; its content is not used
extern char szSaveName[kFilenameSize];   // the save dialog's name: filename changes only after a save
extern char szOpenName[kFilenameSize];   // the open dialog's name: a cancelled Open changes nothing
extern FileStamp disk_stamp;      // the current file as it was read or last saved; not known for
                                  // a text that has no file yet
extern FileStamp declined_stamp;  // the file on disk as it was when the user last declined to
                                  // read it again

int WINMAIN(HINSTANCE hInstance, HINSTANCE hPrevInst, const char* lpCmdLine, int nCmdShow);
LRESULT MAINWNDPROC(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL ABOUTDLGPROC(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);

// The parts of WINMAIN, so that tests can build the window and drive it without the loop.
// Hands the preview the editor's hooks (the pane's text, the placing of the panes), registers the
// classes, creates and shows the main window; returns it.
HWND create_main_window(HINSTANCE hInstance, HINSTANCE hPrevInst, int nCmdShow);
// The file name that the command line gives: its text without surrounding blanks.
std::string command_line_file(const char* lpCmdLine);
// Opens the start-up file through the loader, after the window is built; "" opens nothing.
void open_start_file(const std::string& name);
// All that WINMAIN does before its message loop: the window built and shown, the file of the
// command line opened, and the texts that an earlier session left unsaved offered back.
HWND start_main_window(HINSTANCE hInstance, HINSTANCE hPrevInst, const char* lpCmdLine, int nCmdShow);

// Forgets every window handle and the window's own state, as at program load. For tests, whose
// backend reset destroys windows without messages.
void main_window_reset();

// What the tick does with a change of either box or of the program's own (bEditModify): marks
// the text unsaved unless the boxes hold again what was last opened or saved, takes the boxes' text into mdata and parses it again. Commands that replace
// the text or end the program call it first, so that a change typed just before counts.
void take_box_changes();

// Takes a text kept from an earlier run into the boxes as unsaved work of the name ("" for an
// untitled text); false when it could not be taken (no memory), with the old text kept.
bool take_unsaved_text(const std::string& name, const std::string& text);

// The folder the file dialogs start in: the current file's, or "" (the dialog's own choice)
// for an untitled text or a name without a folder.
std::string file_folder(const char* name);

// Sets the main window's title from filename and isdirty: "*NAME — Yorvane Editor", the
// marker only while there is unsaved work.
void show_main_title();

// Height of the body box for a client bottom B: | |B - 9*ywide/7 - 10| - edity |.
int body_height(int bottom);

// The window's parts from the top: the title box beside its label across the width, the body
// box, the preview area and the status bar, all inside the window at any size. The preview pane
// keeps the size the layout gives it (xwide by ywide); its area scrolls it where the window
// cannot show it whole. The body box is at least kBodyMinLines lines high while the window is
// at least kRoomyHeight high, nor below a kBodyRoomShare-th of the room then (a long text is
// edited in a box of some size, its preview scrolling below it), and keeps its caret line in sight.
void place_editor_panes(int16_t xwide);
constexpr int kBodyMinLines = 5;
constexpr int kBodyBoxChrome = 12;    // the body box's frame and margins around its lines
constexpr int kRoomyHeight = 400;     // from this client height on the body keeps its least lines
constexpr int kBodyRoomShare = 3;     // and at least a third of the room under the title box
constexpr int kPreviewGap = 5;        // between the body box and the preview area
constexpr int kPreviewBottomGap = 20; // below the preview pane, where there is room
// The body box's least height in a client area that high.
int body_min_height(int client_height);
