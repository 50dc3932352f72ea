// The main window's status bar: the body's caret line and column, the text's size against what
// the display reads, and the moment the preview shows.
#include "editor/status_bar.h"

#include <algorithm>

#include "editor/edit_buffer.h"
#include "editor/main_window.h"
#include "editor/preview_moment.h"

HWND hStatusWnd = nullptr;

namespace {

enum Part { kCaretPart, kSizePart, kMomentPart, kEncodingPart, kParts };
std::string parts[kParts];
std::string note;  // shown in the moment's place while it is not empty

constexpr int kPartPad = 5;    // left edge of the first part, and the room after each part
constexpr int kPartGap = 24;   // blank pixels between two parts

void show() {
  if (hStatusWnd == nullptr) return;
  SetWindowText(hStatusWnd, status_text().c_str());
  InvalidateRect(hStatusWnd, nullptr, TRUE);
}

void set_part(Part p, std::string text) {
  if (parts[p] == text) return;
  parts[p] = std::move(text);
  show();
}

// The text of a part as it shows.
const std::string& shown(int i) { return i == kMomentPart && !note.empty() ? note : parts[i]; }

// The first three parts each start at their third of the width, or after the part before it
// when that is longer; the encoding stands at the right end, where there is room for it.
void status_paint(HWND hWnd) {
  PAINTSTRUCT ps;
  HDC hdc = BeginPaint(hWnd, &ps);
  RECT rc;
  GetClientRect(hWnd, &rc);
  TEXTMETRIC tm{};
  GetTextMetrics(hdc, &tm);
  const int y = std::max(0, (rc.bottom - tm.tmHeight) / 2);
  int x = kPartPad;
  for (int i = 0; i < kParts; ++i) {
    const std::string& text = shown(i);
    const int n = int(text.size());
    const int width = LOWORD(GetTextExtent(hdc, text.c_str(), n));
    if (i == kEncodingPart)
      x = std::max(x, int(rc.right) - kPartPad - width);
    else
      x = std::max(x, kPartPad + i * rc.right / kEncodingPart);
    TextOut(hdc, x, y, text.c_str(), n);
    x += width + kPartGap;
  }
  EndPaint(hWnd, &ps);
}

}  // namespace

HWND status_create(HWND parent) {
  WNDCLASS wc{};
  wc.lpfnWndProc = STATUSPROC;
  wc.hInstance = hInst;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);  // in the desktop theme's colours
  wc.lpszClassName = kStatusClass;
  RegisterClass(&wc);  // fails harmlessly when the class exists
  for (std::string& p : parts) p.clear();
  note.clear();
  hStatusWnd = CreateWindow(kStatusClass, "", WS_CHILD | WS_VISIBLE | WS_BORDER, 0, 0, 0, 0,
                            parent, nullptr, hInst, nullptr);
  SetAccessibleName(hStatusWnd, "Status", AccessibleRole::StatusBar);
  status_show_caret();
  status_show_size();
  status_show_moment();
  status_show_encoding();
  return hStatusWnd;
}

// The column counts characters: the box's offsets count the bytes of its UTF-8 text, so a line
// that is not all ASCII is read up to the caret and its characters counted.
void status_show_caret() {
  if (hEditWnd == nullptr) return;
  const LRESULT line = SendMessage(hEditWnd, EM_LINEFROMCHAR, WPARAM(-1), 0);
  const LRESULT start = SendMessage(hEditWnd, EM_LINEINDEX, WPARAM(-1), 0);
  const LRESULT caret = SendMessage(hEditWnd, EM_GETCARETINDEX, 0, 0);
  LRESULT column = std::max<LRESULT>(caret - start, 0);
  if (column > 0) {
    std::string text(size_t(caret) + 1, '\0');
    text.resize(size_t(GetWindowText(hEditWnd, text.data(), int(text.size()))));
    if (size_t(start) < text.size()) column = LRESULT(char_count(std::string_view(text).substr(size_t(start))));
  }
  set_part(kCaretPart, "Line " + std::to_string(line + 1) + ", Column " + std::to_string(column + 1));
}

void status_show_size() {
  if (hEditWnd == nullptr) return;
  const int32_t size = EditDataSize();
  std::string text = with_commas(size) + " of " + with_commas(kDisplayTextLimit) + " bytes";
  // Short, so that the three parts still fit a 640-pixel window with a moment shown.
  if (size > kDisplayTextLimit) text += ": too long";
  set_part(kSizePart, text);
  status_show_encoding();
}

void status_show_moment() { set_part(kMomentPart, moment_text()); }

void status_show_encoding() { set_part(kEncodingPart, encoding_name(fileenc)); }

void status_note(const std::string& text) {
  if (note == text) return;
  note = text;
  show();
}

std::string status_text() {
  return parts[kCaretPart] + "\t" + parts[kSizePart] + "\t" + shown(kMomentPart) + "\t" +
         parts[kEncodingPart];
}

std::string with_commas(int64_t n) {
  const std::string digits = std::to_string(n < 0 ? -n : n);
  std::string out = n < 0 ? "-" : "";
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

LRESULT STATUSPROC(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_PAINT) {
    status_paint(hWnd);
    return 0;
  }
  if (msg == WM_DESTROY && hWnd == hStatusWnd) hStatusWnd = nullptr;
  return DefWindowProc(hWnd, msg, wParam, lParam);
}
