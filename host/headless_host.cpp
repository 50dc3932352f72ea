// A main window and the preview pane on the headless backend, without the editor: for
// yorvane-render, the identity check, the benchmarks and the fuzz targets.
#include "host/headless_host.h"

#include "platform/headless/headless.h"
#include "preview/preview_pane.h"

namespace host {
namespace {

constexpr const char* kMainClass = "HostMain";
constexpr const char* kPaneClass = "HostPane";
constexpr int kPaneHeight = 200;    // the first layout sizes the pane anyway

LRESULT plain_proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

}  // namespace

HWND create_preview_windows(int paneWidth, WNDPROCFN paneProc) {
  preview_attach();
  WNDCLASS wc{};
  wc.lpfnWndProc = plain_proc;
  wc.lpszClassName = kMainClass;
  RegisterClass(&wc);
  wc.lpfnWndProc = paneProc ? paneProc : plain_proc;
  wc.lpszClassName = kPaneClass;
  RegisterClass(&wc);
  HWND main = CreateWindow(kMainClass, szTitle, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                           CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
  hW = CreateWindow(kPaneClass, "", WS_CHILD | WS_VISIBLE | WS_CAPTION, 0, 0,
                    paneWidth + 2 * headless::kBorder, kPaneHeight, main, nullptr, nullptr,
                    nullptr);
  return main;
}

}  // namespace host
