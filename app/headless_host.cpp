// The editor's windows on the headless backend without the editor's own procedures: the
// preview pane for yorvane-render, and the two edit boxes too for the benchmarks and fuzz targets.
#include "app/headless_host.h"

#include "editor/main_window.h"
#include "platform/headless/headless.h"
#include "preview/preview_pane.h"

namespace host {
namespace {

constexpr const char* kMainClass = "HostMain";
constexpr const char* kPaneClass = "HostPane";
constexpr int kPaneHeight = 200;    // the first layout sizes the pane anyway
constexpr int kTitleLeft = 60;      // where the "Title: " label ends
constexpr int kBoxHeight = 26;      // the title box: the label's height and its margin
constexpr int kBodyTop = 31;        // edity: below the title box
constexpr int kBodyHeight = 200;    // the first layout sizes the body anyway

LRESULT plain_proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

}  // namespace

void create_preview_windows(int paneWidth, WNDPROCFN paneProc) {
  WNDCLASS wc{};
  wc.lpfnWndProc = plain_proc;
  wc.lpszClassName = kMainClass;
  RegisterClass(&wc);
  wc.lpfnWndProc = paneProc ? paneProc : plain_proc;
  wc.lpszClassName = kPaneClass;
  RegisterClass(&wc);
  mhW = CreateWindow(kMainClass, szTitle, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                     CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
  hW = CreateWindow(kPaneClass, "", WS_CHILD | WS_VISIBLE | WS_CAPTION, 0, 0,
                    paneWidth + 2 * headless::kBorder, kPaneHeight, mhW, nullptr, nullptr,
                    nullptr);
}

void create_edit_boxes() {
  RECT rc;
  GetClientRect(mhW, &rc);
  hTitleWnd = CreateWindow("EDIT", "", WS_CHILD | WS_VISIBLE | WS_BORDER, kTitleLeft, 2,
                           rc.right - kTitleLeft - 1, kBoxHeight, mhW, nullptr, nullptr, nullptr);
  hEditWnd = CreateWindow("EDIT", "", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL |
                          ES_MULTILINE | ES_AUTOVSCROLL, 0, kBodyTop, rc.right, kBodyHeight, mhW,
                          nullptr, nullptr, nullptr);
  edity = kBodyTop;
}

}  // namespace host
