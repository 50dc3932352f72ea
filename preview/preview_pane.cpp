// The preview pane's window procedure: owns the ob stream buffer, takes its text from the
// program that hosts it, redraws every second and re-parses when the text has changed.
#include "preview/preview_pane.h"

#include "dates/local_time.h"
#include "markup/directives.h"
#include "markup/ob_stream.h"
#include "markup/scanner.h"
#include "preview/layout.h"

HINSTANCE hInst = nullptr;
const char szTitle[] = "Yorvane Editor";
HWND hW = nullptr;
int16_t bInit = 0;
FARPROC lpfnTP = nullptr;
pane_text_hooks pane_text = {};
uint32_t pane_text_serial = 0;
void (*pane_draw_hook)(bool whole) = nullptr;

namespace {

constexpr const char* kNoFileText = "No File Loaded";
constexpr int kNoFileLen = 14;

bool parsed_in_tick = false;  // the text was parsed during the tick under way
bool compiling_again = false;  // the tick compiles the text it shows again

// Every parse starts the layout's sizing again; the tick notes that its text was compiled.
void parse_started() {
  layout_new_text();
  parsed_in_tick = true;
  if (!compiling_again) ++pane_text_serial;
}

void draw(bool whole) {
  if (pane_draw_hook) {
    layout_forget_drawn();  // the look draws over the layout's rows
    pane_draw_hook(whole);
  } else {
    render_ob(1);
  }
}

// Takes the new text and builds the stream, parses and lays it out, and starts the refresh.
void pane_create(HWND hWnd) {
  ob_release();
  if ((pane_text.open && !pane_text.open()) || !ob_create()) {
    MessageBox(hWnd, "Unable to allocate memory", szTitle, MB_OK);
    PostQuitMessage(0);
    return;
  }
  clock_hold();  // the parse and both layouts show one moment
  parse_file();
  render_ob(0);
  bInit = 1;
  draw(false);
  clock_release();
  lpfnTP = MakeProcInstance(reinterpret_cast<FARPROC>(WNDPROC), hInst);
  SetTimer(hWnd, kPreviewTimerId, kPreviewTimerMs, reinterpret_cast<TIMERPROC>(lpfnTP));
}

void pane_paint(HWND hWnd) {
  layout_forget_drawn();  // the paint erases what is invalid: every line is drawn again
  PAINTSTRUCT ps;
  HDC hdc = BeginPaint(hWnd, &ps);
  RECT rc;
  GetClientRect(hWnd, &rc);
  if (bInit == 0) TextOut(hdc, rc.right / 2, rc.bottom / 2, kNoFileText, kNoFileLen);
  EndPaint(hWnd, &ps);
  if (bInit == 1) draw(true);
}

// One reading of the clock serves the whole tick: its parse and both layouts. A tick that took no
// changed text compiles the text it shows again.
void pane_tick() {
  clock_hold();
  parsed_in_tick = false;
  if (pane_text.tick) pane_text.tick();
  if (!parsed_in_tick && bInit == 1) {
    compiling_again = true;
    compile_in_settled_room();
    compiling_again = false;
  }
  draw(false);
  clock_release();
}

void pane_destroy(HWND hWnd) {
  KillTimer(hWnd, kPreviewTimerId);
  FreeProcInstance(lpfnTP);
  lpfnTP = nullptr;
  ob_release();
  if (pane_text.close) pane_text.close();
}

void pane_caption(const char* caption) {
  if (hW != nullptr) SetWindowText(hW, caption);
}

}  // namespace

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

void pane_draw() { draw(false); }

void preview_attach() {
  parse_begun = parse_started;
  caption_hook = pane_caption;
}
