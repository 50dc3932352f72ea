// The preview pane's window procedure: owns the data text and ob stream buffers, starts on the
// new-file text, redraws every second and re-parses when the text has changed.
#include "preview/preview_pane.h"

#include "dates/local_time.h"
#include "editor/edit_buffer.h"
#include "editor/main_window.h"
#include "markup/ob_stream.h"
#include "markup/scanner.h"
#include "preview/layout.h"

HWND hW = nullptr;
int16_t bInit = 0;
int16_t bEditModify = 0;
FARPROC lpfnTP = nullptr;
void (*on_unsaved_change)() = nullptr;

namespace {

constexpr const char* kNoFileText = "No File Loaded";
constexpr int kNoFileLen = 14;

// Builds the two buffers, parses and lays out the new-file text, and starts the refresh.
void pane_create(HWND hWnd) {
  isdirty = 0;
  filename[0] = 0;
  ob_release();
  if (!buf_set_text(def_new) || !ob_create()) {
    MessageBox(hWnd, "Unable to allocate memory", szTitle, MB_OK);
    PostQuitMessage(0);
    return;
  }
  clock_hold();  // the parse and both layouts show one moment
  parse_file();
  render_ob(0);
  bInit = 1;
  render_ob(1);
  clock_release();
  lpfnTP = MakeProcInstance(reinterpret_cast<FARPROC>(WNDPROC), hInst);
  SetTimer(hWnd, kPreviewTimerId, kPreviewTimerMs, reinterpret_cast<TIMERPROC>(lpfnTP));
}

void pane_paint(HWND hWnd) {
  PAINTSTRUCT ps;
  HDC hdc = BeginPaint(hWnd, &ps);
  RECT rc;
  GetClientRect(hWnd, &rc);
  if (bInit == 0) TextOut(hdc, rc.right / 2, rc.bottom / 2, kNoFileText, kNoFileLen);
  EndPaint(hWnd, &ps);
  if (bInit == 1) render_ob(1);
}

// Both boxes are asked every time, so that neither keeps a stale flag.
bool text_changed() {
  bool body = SendMessage(hEditWnd, EM_GETMODIFY, 0, 0) != 0;
  bool title = SendMessage(hTitleWnd, EM_GETMODIFY, 0, 0) != 0;
  return body || title || bEditModify != 0;
}

// One reading of the clock serves the whole tick: its parse and both layouts.
void pane_tick() {
  clock_hold();
  take_box_changes();
  render_ob(1);
  clock_release();
}

void pane_destroy(HWND hWnd) {
  KillTimer(hWnd, kPreviewTimerId);
  FreeProcInstance(lpfnTP);
  lpfnTP = nullptr;
  ob_release();
  buf_release();
}

}  // namespace

// A text that could not be joined (no memory) keeps its flags, so the next call tries again.
void take_box_changes() {
  if (!text_changed()) return;
  const bool was_clean = isdirty != 1;
  isdirty = 1;
  if (was_clean && on_unsaved_change != nullptr) on_unsaved_change();
  if (GetEditData()) {
    bEditModify = 0;
    SendMessage(hEditWnd, EM_SETMODIFY, 0, 0);
    SendMessage(hTitleWnd, EM_SETMODIFY, 0, 0);
    parse_file();
    render_ob(0);
  }
}

LRESULT WNDPROC(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  hW = hWnd;
  switch (msg) {
    case WM_CREATE: pane_create(hWnd); return 0;
    case WM_PAINT: pane_paint(hWnd); return 0;
    case WM_TIMER: pane_tick(); return 0;
    case WM_DESTROY: pane_destroy(hWnd); return 0;
    default: return DefWindowProc(hWnd, msg, wParam, lParam);
  }
}
