// The in-memory backend's windows: classes, creation and destruction, rectangles, the message
// queue, focus, timers and the recording device context with fixed metrics.
#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <strings.h>
#include <utility>

#include "platform/headless/headless_internal.h"
#include "platform/text_encoding.h"

// Runs windows, messages, timers and drawing in plain memory, without a screen. A handle is the
// address of a WinWindow that win looks up among the live ones; SendMessage then picks the
// built-in handler or the class's procedure by the window's kind. Posted messages wait in one
// queue, which GetMessage or pump empties, while a wish to paint is a flag on the window that
// GetMessage turns into WM_PAINT. No clock runs, so timers tick when a test fires them. Text and
// fills are recorded for the test to read, and headless::reset frees the windows and empties these
// lists.
const char* const IDC_ARROW = "IDC_ARROW";

namespace headless::detail {

std::vector<std::unique_ptr<WinWindow>> all_windows;
std::unordered_set<const WinWindow*> live_windows;

namespace {

// The class name is copied, while wc keeps the caller's pointers. The menu name is read through wc
// whenever class_menu is called, so that string has to outlive the class.
struct ClassRecord {
  std::string name;
  WNDCLASS wc;
};

struct TimerRecord {
  HWND hwnd;
  UINT id;
  TIMERPROC proc;
};

std::vector<ClassRecord> classes;
std::deque<MSG> queue;
std::vector<TimerRecord> timers;
// Owns the contexts handed out by GetDC until ReleaseDC, so a count above zero at the end of a
// test shows a missing release.
std::vector<std::unique_ptr<WinDC>> open_dcs;
std::vector<TextOutRecord> drawn;
std::vector<headless::FillRecord> filled;
headless::text_out_sink drawn_sink = nullptr;  // when set, TextOut calls it and records nothing
// The cleared records, whose texts' buffers the next records take in their order: a test or
// benchmark that clears and redraws every tick then allocates nothing for them.
std::vector<TextOutRecord> spare_records;
size_t spare_taken = 0;  // spare records whose buffers were taken since the last clear
// One object for each name, made on first use. Equal names give equal handles, also across a
// reset, which does not clear this map.
std::map<std::string, std::unique_ptr<WinObject>> objects;
HWND focus = nullptr;
bool quit_pending = false;  // a quit message waits to be taken by GetMessage
bool quit_seen = false;     // PostQuitMessage was called since the reset
int quit_exit_code = 0;
UINT next_free_timer_id = 1;

// A pump never runs away: posted messages that keep posting more stop here.
constexpr int kMaxPumpedMessages = 100000;

bool same_class(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

// The result points into classes and is invalid after the next RegisterClass, which may move the
// records.
const ClassRecord* find_class(const char* name) {
  for (const ClassRecord& c : classes)
    if (same_class(c.name, name)) return &c;
  return nullptr;
}

// Destroys w's live children, deepest last: each receives WM_DESTROY before its own children.
void destroy_tree(WinWindow& w);

// Removes what refers to the window: its place among the live ones, the focus and its timers. The
// record stays in all_windows, and messages still queued for it find no live window in
// SendMessage, which answers 0.
void forget_window(WinWindow& w) {
  HWND h = &w;
  w.alive = false;
  live_windows.erase(h);
  if (focus == h) focus = nullptr;
  std::erase_if(timers, [h](const TimerRecord& t) { return t.hwnd == h; });
}

void destroy_tree(WinWindow& w) {
  // Sent while the window and its children are still live, so the handler can read their texts and
  // state a last time.
  SendMessage(&w, WM_DESTROY, 0, 0);
  // The list is a copy taken after the handler ran. Each child is looked up again because the
  // handler of an earlier sibling may have destroyed it.
  for (HWND child : headless::children(&w))
    if (WinWindow* c = win(child)) destroy_tree(*c);
  forget_window(w);
}

// A null hwnd accepts messages of any window, and a range of 0 to 0 accepts any message. A given
// hwnd has to match exactly; its children are not included.
bool matches(const MSG& m, HWND hwnd, UINT lo, UINT hi) {
  if (hwnd && m.hwnd != hwnd) return false;
  if (lo == 0 && hi == 0) return true;
  return m.message >= lo && m.message <= hi;
}

// The first window (in creation order) that waits for painting, as the system paints last.
WinWindow* next_invalid() {
  for (auto& w : all_windows)
    if (w->alive && w->invalid) return w.get();
  return nullptr;
}

// Width goes into the low word and height into the high word, so each keeps just its low 16 bits.
void send_size(WinWindow& w) {
  SendMessage(&w, WM_SIZE, 0, LPARAM(MAKELONG(WORD(client_width(w)), WORD(client_height(w)))));
}

WinObject* named_object(const std::string& name) {
  auto& slot = objects[name];
  if (!slot) slot = std::make_unique<WinObject>(WinObject{name});
  return slot.get();
}

// Focus notifications of the built-in controls to their parent, as the real controls send.
void notify_focus(WinWindow& w, bool gained) {
  if (w.kind == WinKind::Edit) notify_parent(w, gained ? EN_SETFOCUS : EN_KILLFOCUS);
  if (w.kind == WinKind::Combo) notify_parent(w, gained ? CBN_SETFOCUS : CBN_KILLFOCUS);
}

}  // namespace

const MenuTemplate* class_menu(const WinWindow& w) {
  for (const ClassRecord& c : classes)
    if (strcasecmp(c.name.c_str(), w.className.c_str()) == 0)
      return c.wc.lpszMenuName ? FindMenuTemplate(c.wc.lpszMenuName) : nullptr;
  return nullptr;
}

// Compares the address with the set and does not read through it, so a stale handle can be tested.
// Null is not in the set and gives null.
WinWindow* win(HWND hwnd) { return live_windows.count(hwnd) ? hwnd : nullptr; }

int frame_side(DWORD style) {
  if ((style & WS_CAPTION) == WS_CAPTION || (style & WS_BORDER)) return kBorder;
  return 0;
}

int frame_top(DWORD style) {
  // WS_CAPTION covers several bits, WS_BORDER among them. Comparing the whole mask keeps a window
  // that merely has a border from getting a caption bar.
  if ((style & WS_CAPTION) == WS_CAPTION) return kBorder + kCaptionHeight;
  return frame_side(style);
}

int client_width(const WinWindow& w) {
  // A rectangle narrower than its two borders counts as 0; a negative width would reach WM_SIZE as
  // a large 16-bit number.
  return std::max(0, w.rect.right - w.rect.left - 2 * frame_side(w.style));
}

int client_height(const WinWindow& w) {
  return std::max(0, w.rect.bottom - w.rect.top - frame_top(w.style) - frame_side(w.style));
}

WinWindow* new_window(WinKind kind, const char* className, const char* text, DWORD style,
                      const RECT& rect, HWND parent, int id) {
  auto w = std::make_unique<WinWindow>();
  w->kind = kind;
  w->className = className ? className : "";
  w->text = text ? text : "";
  w->style = style;
  w->parent = parent;
  w->id = id;
  w->rect = rect;
  w->multiline = kind == WinKind::Edit && (style & ES_MULTILINE);
  w->invalid = (style & WS_VISIBLE) != 0;
  // The address is taken before the move below empties w. It stays the same however often
  // all_windows grows, as the vector holds pointers and not the records themselves.
  live_windows.insert(w.get());
  all_windows.push_back(std::move(w));
  return all_windows.back().get();
}

// Just the low 16 bits of the control's address fit beside the code in lParam, so the parent has
// to tell its controls apart by the id in wParam.
void notify_parent(WinWindow& w, WORD code) {
  if (!w.parent) return;
  SendMessage(w.parent, WM_COMMAND, WPARAM(w.id),
              LPARAM(MAKELONG(WORD(uintptr_t(&w) & 0xFFFF), code)));
}

}  // namespace headless::detail

using namespace headless::detail;

// ---------------------------------------------------------------------------------------------
// Classes and windows
// ---------------------------------------------------------------------------------------------

ATOM RegisterClass(const WNDCLASS* wc) {
  // Names are compared without regard to case, so "Main" cannot be registered after "MAIN".
  if (!wc || !wc->lpszClassName || find_class(wc->lpszClassName)) return 0;
  classes.push_back({wc->lpszClassName, *wc});
  // The position counted from 1, since 0 means failure.
  return ATOM(classes.size());
}

HWND CreateWindow(const char* className, const char* windowName, DWORD style, int x, int y,
                  int width, int height, HWND parent, HMENU hMenu, [[maybe_unused]] HINSTANCE hInstance,
                  [[maybe_unused]] void* param) {
  if (!className) return nullptr;
  const bool child = (style & WS_CHILD) != 0;
  if (child && !win(parent)) return nullptr;
  WinKind kind = WinKind::Custom;
  WNDPROCFN proc = nullptr;
  // The built-in names are tested first, so a registered class of the same name is not used here.
  // Buttons, labels and drop-down lists have no branch of their own; the dialog templates create
  // them.
  if (same_class("EDIT", className)) {
    kind = WinKind::Edit;
  } else if (same_class(kScrollHostClass, className)) {
    kind = WinKind::Static;  // its children keep their places; nothing here scrolls
  } else if (const ClassRecord* c = find_class(className)) {
    proc = c->wc.lpfnWndProc;
  } else {
    return nullptr;
  }
  RECT r{x, y, x + width, y + height};
  if (!child) {
    // A top-level window of default place goes to (0, 0); one of default size gets the
    // default client area inside its frame.
    if (x == CW_USEDEFAULT) r.left = 0, r.top = 0;
    // A default width brings the default height with it, whatever height was passed.
    if (width == CW_USEDEFAULT) {
      r.right = r.left + headless::kDefaultClientWidth + 2 * frame_side(style);
      r.bottom = r.top + headless::kDefaultClientHeight + frame_top(style) + frame_side(style);
    } else {
      // Worked out again from left and top, which a default place has just set to 0.
      r.right = r.left + width;
      r.bottom = r.top + height;
    }
  }
  // For a child, hMenu carries the control id; a top-level window gets the id 0.
  WinWindow* w = new_window(kind, className, windowName, style, r, child ? parent : nullptr,
                            child ? int(intptr_t(hMenu)) : 0);
  // Has to be set before WM_CREATE, which would otherwise go to DefWindowProc and not to the
  // class's procedure.
  w->proc = proc;
  // An edit box takes its first text as any other, a one-line box without line breaks.
  if (kind == WinKind::Edit) edit_message(*w, WM_SETTEXT, 0, LPARAM(windowName));
  // A procedure that answers -1 refuses the window. It is then forgotten without a WM_DESTROY.
  if (SendMessage(w, WM_CREATE, 0, 0) == -1) {
    forget_window(*w);
    return nullptr;
  }
  // The procedure may destroy its window during WM_CREATE or WM_SIZE, hence the lookup before the
  // size is sent and again before the handle is returned.
  if (!child && win(w)) send_size(*w);
  return win(w) ? w : nullptr;
}

BOOL DestroyWindow(HWND hwnd) {
  WinWindow* w = win(hwnd);
  if (!w) return FALSE;
  destroy_tree(*w);
  return TRUE;
}

BOOL IsWindow(HWND hwnd) { return win(hwnd) ? TRUE : FALSE; }

// Returns whether the window was visible before, not whether the call worked. Each command except
// SW_HIDE has the same effect: visible, and due for painting.
BOOL ShowWindow(HWND hwnd, int nCmdShow) {
  WinWindow* w = win(hwnd);
  if (!w) return FALSE;
  const BOOL was_visible = (w->style & WS_VISIBLE) ? TRUE : FALSE;
  if (nCmdShow == SW_HIDE) {
    w->style &= ~WS_VISIBLE;
  } else {
    w->style |= WS_VISIBLE;
    w->invalid = true;
  }
  return was_visible;
}

BOOL UpdateWindow(HWND hwnd) {
  WinWindow* w = win(hwnd);
  if (!w) return FALSE;
  if (w->invalid) {
    // Cleared before the message goes out, so that a request made while painting stays pending
    // instead of being wiped afterwards.
    w->invalid = false;
    SendMessage(hwnd, WM_PAINT, 0, 0);
  }
  return TRUE;
}

namespace {
bool drawings_kept = false;
}  // namespace

void headless::set_drawings_kept(bool kept) { drawings_kept = kept; }

BOOL KeepsDrawing(HWND hwnd) { return drawings_kept && win(hwnd) != nullptr; }

// The rectangle is ignored: a window is either wholly due for painting or not at all.
BOOL InvalidateRect(HWND hwnd, [[maybe_unused]] const RECT* rect, [[maybe_unused]] BOOL erase) {
  WinWindow* w = win(hwnd);
  if (!w) return FALSE;
  w->invalid = true;
  return TRUE;
}

LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  WinWindow* w = win(hwnd);
  if (!w) return 0;
  switch (msg) {
    case WM_SETTEXT:
      w->text = lParam ? reinterpret_cast<const char*>(lParam) : "";
      return TRUE;
    case WM_GETTEXT: {
      const int max = int(wParam);
      char* out = reinterpret_cast<char*>(lParam);
      if (!out || max <= 0) return 0;
      // One byte is kept back for the terminator: with max = 4 at most 3 bytes of text are asked
      // for. The returned length leaves the terminator out.
      const int n = int(char_start(w->text, std::min<size_t>(w->text.size(), size_t(max - 1))));
      std::memcpy(out, w->text.data(), size_t(n));
      out[n] = 0;
      return n;
    }
    case WM_GETTEXTLENGTH:
      return LRESULT(w->text.size());
    case WM_CLOSE:
      // A dialog does not get here with WM_CLOSE, as dialog_message turns it into a cancel command
      // first.
      DestroyWindow(hwnd);
      return 0;
    case WM_PAINT:
      w->invalid = false;
      return 0;
    default:
      return 0;
  }
}

// Calls the handler directly and returns its result, past any queued messages. A dead or null
// handle gives 0, which the caller cannot tell from a handler's own 0.
LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  WinWindow* w = win(hwnd);
  if (!w) return 0;
  switch (w->kind) {
    case WinKind::Edit: return edit_message(*w, msg, wParam, lParam);
    case WinKind::Button: return button_message(*w, msg, wParam, lParam);
    case WinKind::Combo: return combo_message(*w, msg, wParam, lParam);
    case WinKind::Dialog: return dialog_message(*w, msg, wParam, lParam);
    case WinKind::Static: return DefWindowProc(hwnd, msg, wParam, lParam);
    case WinKind::Custom: break;
  }
  return w->proc ? w->proc(hwnd, msg, wParam, lParam) : DefWindowProc(hwnd, msg, wParam, lParam);
}

// A null hwnd is accepted and queued. Such a message can be read from GetMessage, but dispatching
// it reaches no window.
BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (hwnd && !win(hwnd)) return FALSE;
  queue.push_back(MSG{hwnd, msg, wParam, lParam});
  return TRUE;
}

// Posted messages first, then the quit message, then painting. With nothing of these left the
// headless loop ends as if quit were posted: no user is there to add anything.
BOOL GetMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax) {
  // Takes the oldest message that fits the filter; those passed over keep their places for a later
  // call.
  for (auto it = queue.begin(); it != queue.end(); ++it) {
    if (!matches(*it, hwnd, filterMin, filterMax)) continue;
    *msg = *it;
    queue.erase(it);
    return TRUE;
  }
  // A waiting quit goes ahead of painting, so windows may still be marked invalid when the loop
  // ends.
  if (!quit_pending) {
    if (WinWindow* w = next_invalid()) {
      // Cleared on delivery. Otherwise a procedure that ignores WM_PAINT would receive it again on
      // every call, and the loop would not end.
      w->invalid = false;
      *msg = MSG{w, WM_PAINT, 0, 0};
      return TRUE;
    }
  }
  // The quit is used up here, so a later message loop can run again. quit_seen stays set for the
  // test to ask.
  quit_pending = false;
  *msg = MSG{nullptr, WM_QUIT, WPARAM(quit_exit_code), 0};
  return FALSE;
}

BOOL TranslateMessage([[maybe_unused]] const MSG* msg) { return FALSE; }

LRESULT DispatchMessage(const MSG* msg) {
  if (!msg) return 0;
  // A WM_TIMER that carries a procedure in lParam calls it directly, and the window's own
  // procedure does not see the message.
  if (msg->message == WM_TIMER && msg->lParam)
    return reinterpret_cast<TIMERPROC>(msg->lParam)(msg->hwnd, WM_TIMER, msg->wParam, 0);
  return SendMessage(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

void PostQuitMessage(int exitCode) {
  quit_pending = true;
  quit_seen = true;
  quit_exit_code = exitCode;
}

int GetWindowText(HWND hwnd, char* buffer, int maxCount) {
  if (!buffer || maxCount <= 0) return 0;
  buffer[0] = 0;
  if (!win(hwnd)) return 0;
  return int(SendMessage(hwnd, WM_GETTEXT, WPARAM(maxCount), LPARAM(buffer)));
}

// A length in bytes, without the terminator.
int GetWindowTextLength(HWND hwnd) { return int(SendMessage(hwnd, WM_GETTEXTLENGTH, 0, 0)); }

BOOL SetWindowText(HWND hwnd, const char* text) {
  if (!win(hwnd)) return FALSE;
  return BOOL(SendMessage(hwnd, WM_SETTEXT, 0, LPARAM(text ? text : "")));
}

HWND GetFocus() { return win(focus) ? focus : nullptr; }

HWND SetFocus(HWND hwnd) {
  HWND old = GetFocus();
  // A dead handle leaves the focus where it is. Null is allowed and takes the focus away from all
  // windows.
  if (hwnd && !win(hwnd)) return nullptr;
  if (old == hwnd) return old;
  // Changed before anyone is told, so that a handler asking GetFocus already sees the new window.
  focus = hwnd;
  if (WinWindow* o = win(old)) {
    SendMessage(old, WM_KILLFOCUS, WPARAM(hwnd), 0);
    notify_focus(*o, false);
  }
  // Looked up only now, because the handlers of the window losing the focus may have destroyed
  // this one.
  if (WinWindow* n = win(hwnd)) {
    SendMessage(hwnd, WM_SETFOCUS, WPARAM(old), 0);
    notify_focus(*n, true);
  }
  return old;
}

HWND GetParent(HWND hwnd) {
  WinWindow* w = win(hwnd);
  if (!w) return nullptr;
  return w->parent ? w->parent : w->owner;
}

BOOL GetClientRect(HWND hwnd, RECT* rect) {
  WinWindow* w = win(hwnd);
  if (!w || !rect) return FALSE;
  *rect = RECT{0, 0, client_width(*w), client_height(*w)};
  return TRUE;
}

BOOL GetWindowRect(HWND hwnd, RECT* rect) {
  WinWindow* w = win(hwnd);
  if (!w || !rect) return FALSE;
  *rect = w->rect;
  return TRUE;
}

// WM_SIZE follows a change of size only, so that a procedure that moves windows in its WM_SIZE
// does not call itself without end.
BOOL SetWindowPos(HWND hwnd, [[maybe_unused]] HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  WinWindow* w = win(hwnd);
  if (!w) return FALSE;
  const int old_w = w->rect.right - w->rect.left, old_h = w->rect.bottom - w->rect.top;
  int nx = w->rect.left, ny = w->rect.top, nw = old_w, nh = old_h;
  if (!(flags & SWP_NOMOVE)) nx = x, ny = y;
  if (!(flags & SWP_NOSIZE)) nw = std::max(0, cx), nh = std::max(0, cy);
  // Stored before WM_SIZE goes out, so the handler lays out its children by the new rectangle.
  w->rect = RECT{nx, ny, nx + nw, ny + nh};
  if (nw != old_w || nh != old_h) send_size(*w);
  return TRUE;
}

// Without repaint an already pending paint request remains, but no new one is made.
BOOL MoveWindow(HWND hwnd, int x, int y, int cx, int cy, BOOL repaint) {
  if (!SetWindowPos(hwnd, nullptr, x, y, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE)) return FALSE;
  if (repaint) InvalidateRect(hwnd, nullptr, TRUE);
  return TRUE;
}

// ---------------------------------------------------------------------------------------------
// Timers: a window's timer is replaced by one of the same id; a timer without a window gets a
// fresh id.
// ---------------------------------------------------------------------------------------------

UINT SetTimer(HWND hwnd, UINT id, [[maybe_unused]] UINT elapseMs, TIMERPROC proc) {
  if (hwnd && !win(hwnd)) return 0;
  if (!hwnd) {
    // The id passed in is ignored here, and the caller needs the returned one to stop the timer.
    id = next_free_timer_id++;
  } else {
    // The old timer is removed and the new one goes to the end, so it now fires after the others.
    std::erase_if(timers, [&](const TimerRecord& t) { return t.hwnd == hwnd && t.id == id; });
  }
  timers.push_back({hwnd, id, proc});
  // 0 would mean failure, so a window's timer with the id 0 is reported as 1. It is still stored
  // under 0, and KillTimer has to be given 0.
  return id ? id : 1;
}

BOOL KillTimer(HWND hwnd, UINT id) {
  const auto n = std::erase_if(timers, [&](const TimerRecord& t) { return t.hwnd == hwnd && t.id == id; });
  return n ? TRUE : FALSE;
}

FARPROC MakeProcInstance(FARPROC proc, [[maybe_unused]] HINSTANCE hInstance) { return proc; }
void FreeProcInstance([[maybe_unused]] FARPROC proc) {}

HICON LoadIcon([[maybe_unused]] HINSTANCE hInstance, const char* name) {
  return named_object(std::string("icon:") + (name ? name : ""));
}
HCURSOR LoadCursor([[maybe_unused]] HINSTANCE hInstance, const char* name) {
  return named_object(std::string("cursor:") + (name ? name : ""));
}
HGDIOBJ GetStockObject(int object) { return named_object("stock:" + std::to_string(object)); }
HBRUSH GetSysColorBrush(int index) { return named_object("syscolor:" + std::to_string(index)); }

// No assistive technology reads the windows in memory.
BOOL SetAccessibleName(HWND hwnd, const char*, AccessibleRole) { return IsWindow(hwnd); }

// ---------------------------------------------------------------------------------------------
// Drawing
// ---------------------------------------------------------------------------------------------

HDC GetDC(HWND hwnd) {
  const WinWindow* w = hwnd ? win(hwnd) : nullptr;
  if (hwnd && !w) return nullptr;
  open_dcs.push_back(std::make_unique<WinDC>(WinDC{hwnd}));
  // Comparing addresses is enough, as GetStockObject returns the same object for the same number
  // each time. The font is read when the context is made; a later SetWindowFont does not change an
  // open one.
  open_dcs.back()->fixed = w && w->font && w->font == GetStockObject(SYSTEM_FIXED_FONT);
  return open_dcs.back().get();
}

int ReleaseDC([[maybe_unused]] HWND hwnd, HDC hdc) {
  // The context alone decides. Releasing it a second time finds nothing and returns 0.
  return std::erase_if(open_dcs, [hdc](const auto& dc) { return dc.get() == hdc; }) ? 1 : 0;
}

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps) {
  WinWindow* w = win(hwnd);
  if (!w) return nullptr;
  // Cleared at the start, so an InvalidateRect during the painting asks for another round.
  w->invalid = false;
  HDC dc = GetDC(hwnd);
  if (ps) *ps = PAINTSTRUCT{dc, TRUE, RECT{0, 0, client_width(*w), client_height(*w)}};
  return dc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps) {
  return ps && ReleaseDC(hwnd, ps->hdc) ? TRUE : FALSE;
}

BOOL GetTextMetrics(HDC hdc, TEXTMETRIC* tm) {
  if (!hdc || !tm) return FALSE;
  *tm = TEXTMETRIC{headless::kCharHeight, 13, 3, 0, headless::kCharWidth, headless::kCharWidth};
  return TRUE;
}

// The width saturates at the largest 16-bit value rather than wrapping to a small one.
DWORD GetTextExtent([[maybe_unused]] HDC hdc, const char* text, int count) {
  const size_t chars = count > 0 && text ? char_count(std::string_view(text, size_t(count))) : 0;
  // Were kCharWidth 8, 8192 characters would come to 65536, whose low 16 bits are 0; the limit
  // makes it 65535.
  const long width = long(std::min<size_t>(chars * headless::kCharWidth, 0xFFFF));
  return MAKELONG(WORD(width), WORD(headless::kCharHeight));
}

namespace {

// Keeps what TextOut drew as a record. Out of TextOut, so that a call that goes to the sink
// sets up nothing of what keeping the record takes.
[[gnu::noinline]] void record_text_out(HDC hdc, int x, int y, const char* text, int count) {
  if (spare_taken < spare_records.size()) {
    drawn.push_back(std::move(spare_records[spare_taken++]));
  } else {
    drawn.emplace_back();
  }
  // A reused record still holds the values of its last use, so every field has to be assigned
  // here, and a field added to the record needs a line as well.
  headless::TextOutRecord& r = drawn.back();
  r.hwnd = hdc->hwnd;
  r.x = x;
  r.y = y;
  r.colour = hdc->text;
  r.back = hdc->back;
  r.opaque = hdc->mode == OPAQUE;
  r.fixed = hdc->fixed;
  r.text.clear();  // its buffer stays
  if (text) r.text.append(text, size_t(std::max(count, 0)));
}

}  // namespace

BOOL TextOut(HDC hdc, int x, int y, const char* text, int count) {
  if (!hdc) return FALSE;
  // The sink gets the window, place and text but no colours. A null text reaches it as an empty
  // one of length 0.
  if (drawn_sink != nullptr) {
    drawn_sink(hdc->hwnd, x, y, text ? text : "", text ? std::max(count, 0) : 0);
  } else {
    record_text_out(hdc, x, y, text, count);
  }
  return TRUE;
}

COLORREF SetTextColor(HDC hdc, COLORREF colour) {
  if (!hdc) return 0;
  return std::exchange(hdc->text, colour);
}

COLORREF SetBkColor(HDC hdc, COLORREF colour) {
  if (!hdc) return 0;
  return std::exchange(hdc->back, colour);
}

// An unknown mode returns 0 and leaves the current one in force; otherwise the previous mode comes
// back, so that the caller can restore it.
int SetBkMode(HDC hdc, int mode) {
  if (!hdc || (mode != OPAQUE && mode != TRANSPARENT)) return 0;
  return std::exchange(hdc->mode, mode);
}

namespace {
// The brushes CreateSolidBrush made and DeleteObject has not freed.
std::vector<std::unique_ptr<WinObject>> brushes;
}  // namespace

// Each call makes a new brush, even for a colour used before, and each needs its own DeleteObject.
HBRUSH CreateSolidBrush(COLORREF colour) {
  brushes.push_back(std::make_unique<WinObject>(WinObject{"brush", true, colour}));
  return brushes.back().get();
}

// Searches just the brushes of CreateSolidBrush. Stock objects, icons and cursors are shared by
// name, so they are left alone and give FALSE.
BOOL DeleteObject(HGDIOBJ object) {
  return std::erase_if(brushes, [object](const auto& b) { return b.get() == object; }) ? TRUE : FALSE;
}

int FillRect(HDC hdc, const RECT* rect, HBRUSH brush) {
  // The brush flag keeps out the objects of GetSysColorBrush and GetStockObject, which carry no
  // colour to record.
  if (!hdc || !rect || !brush || !brush->brush) return 0;
  // An empty rectangle counts as a success but leaves no record.
  if (rect->right > rect->left && rect->bottom > rect->top)
    filled.push_back({hdc->hwnd, *rect, brush->colour});
  return 1;
}

BOOL SetWindowFont(HWND hwnd, HFONT font) {
  WinWindow* w = win(hwnd);
  if (!w || w->kind != WinKind::Custom) return FALSE;
  w->font = font;
  return TRUE;
}

// ---------------------------------------------------------------------------------------------
// Test controls
// ---------------------------------------------------------------------------------------------

namespace headless {

// Frees the windows without sending WM_DESTROY, so no procedure runs. Handles from before must be
// dropped: a new window may get the same address, and win would then accept the old handle for it.
void reset() {
  detail::reset_settings();
  detail::live_windows.clear();
  detail::all_windows.clear();
  classes.clear();
  queue.clear();
  timers.clear();
  open_dcs.clear();
  drawn.clear();
  drawings_kept = false;
  filled.clear();
  spare_records.clear();
  spare_taken = 0;
  drawn_sink = nullptr;
  focus = nullptr;
  quit_pending = quit_seen = false;
  quit_exit_code = 0;
  next_free_timer_id = 1;
  detail::reset_edit();
  detail::reset_script();
}

std::vector<HWND> windows() {
  std::vector<HWND> out;
  for (auto& w : detail::all_windows)
    if (w->alive) out.push_back(w.get());
  return out;
}

HWND find_window(const char* className) {
  for (auto& w : detail::all_windows)
    if (w->alive && className && same_class(w->className, className)) return w.get();
  return nullptr;
}

// Returns a copy in creation order, so a caller may create or destroy windows while walking
// through it.
std::vector<HWND> children(HWND parent) {
  std::vector<HWND> out;
  for (auto& w : detail::all_windows)
    if (w->alive && parent && w->parent == parent) out.push_back(w.get());
  return out;
}

std::string class_name(HWND hwnd) {
  WinWindow* w = win(hwnd);
  return w ? w->className : "";
}

std::string window_text(HWND hwnd) {
  WinWindow* w = win(hwnd);
  return w ? w->text : "";
}

DWORD style(HWND hwnd) {
  WinWindow* w = win(hwnd);
  return w ? w->style : 0;
}

RECT window_rect(HWND hwnd) {
  RECT r{};
  GetWindowRect(hwnd, &r);
  return r;
}

RECT client_rect(HWND hwnd) {
  RECT r{};
  GetClientRect(hwnd, &r);
  return r;
}

// Works back from the client size to the outer rectangle, with the top left corner fixed. WM_SIZE
// is sent even if the size stays the same, unlike in SetWindowPos.
void resize_client(HWND hwnd, int width, int height) {
  WinWindow* w = win(hwnd);
  if (!w) return;
  w->rect.right = w->rect.left + std::max(0, width) + 2 * frame_side(w->style);
  w->rect.bottom = w->rect.top + std::max(0, height) + frame_top(w->style) + frame_side(w->style);
  send_size(*w);
}

// Sends WM_PAINT whether or not the window is due for it, whereas UpdateWindow does so only for an
// invalid one.
void paint(HWND hwnd) {
  if (WinWindow* w = win(hwnd)) {
    w->invalid = false;
    SendMessage(hwnd, WM_PAINT, 0, 0);
  }
}

int open_dc_count() { return int(open_dcs.size()); }

const std::vector<TextOutRecord>& text_outs() { return drawn; }
const std::vector<FillRecord>& fills() { return filled; }
void clear_text_outs() {
  filled.clear();
  // The records drawn become the spares whole; the spares before them, their buffers taken,
  // are dropped.
  drawn.swap(spare_records);
  drawn.clear();
  // The next record starts again at the first spare. After ten texts and a clear, the next ten
  // reuse those ten buffers in order, and an eleventh makes a new record.
  spare_taken = 0;
}
void set_text_out_sink(text_out_sink sink) { drawn_sink = sink; }

void set_focus(HWND hwnd) { SetFocus(hwnd); }

void activate(HWND top) { SendMessage(top, WM_ACTIVATE, WA_ACTIVE, 0); }

namespace {
void deliver_tick(const TimerRecord& t) {
  if (t.proc)
    t.proc(t.hwnd, WM_TIMER, WPARAM(t.id), 0);
  else
    SendMessage(t.hwnd, WM_TIMER, WPARAM(t.id), 0);
}
}  // namespace

// Fires each timer once, whatever its interval.
void fire_timers() {
  // A copy, because a handler may set or kill timers while the loop runs. A timer first set during
  // this round waits for the next call.
  const std::vector<TimerRecord> due = timers;
  for (const TimerRecord& t : due) {
    // Leaves out a timer that an earlier handler of this round has killed or set anew with another
    // procedure.
    const bool still_set = std::any_of(timers.begin(), timers.end(), [&](const TimerRecord& s) {
      return s.hwnd == t.hwnd && s.id == t.id && s.proc == t.proc;
    });
    if (still_set) deliver_tick(t);
  }
}

bool fire_timer(HWND hwnd, UINT id) {
  auto t = std::find_if(timers.begin(), timers.end(),
                        [&](const TimerRecord& s) { return s.hwnd == hwnd && s.id == id; });
  if (t == timers.end()) return false;
  // Passed as a copy: the handler may change timers, and a reference into the vector would then
  // dangle.
  deliver_tick(TimerRecord(*t));
  return true;
}

bool timer_set(HWND hwnd, UINT id) {
  return std::any_of(timers.begin(), timers.end(),
                     [&](const TimerRecord& s) { return s.hwnd == hwnd && s.id == id; });
}

int timer_count() { return int(timers.size()); }

// Handles posted messages only; it delivers neither WM_PAINT nor the quit message. A result equal
// to kMaxPumpedMessages can mean that messages are still waiting.
int pump() {
  int n = 0;
  while (!queue.empty() && n < kMaxPumpedMessages) {
    // Copied and removed before the dispatch, so a handler that posts or pumps in turn does not
    // meet the same message again.
    const MSG m = queue.front();
    queue.pop_front();
    DispatchMessage(&m);
    ++n;
  }
  return n;
}

bool quit_posted() { return quit_seen; }
int quit_code() { return quit_exit_code; }

}  // namespace headless
