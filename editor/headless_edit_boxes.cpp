// The editor's title box and body box on a host's main window, for the benchmarks and fuzz
// targets that drive the edit buffer and the field locator without the editor's own windows.
#include "editor/headless_edit_boxes.h"

#include "editor/main_window.h"
#include "preview/layout.h"

namespace host {
namespace {

constexpr int kTitleLeft = 60;      // where the "Title: " label ends
constexpr int kBoxHeight = 26;      // the title box: the label's height and its margin
constexpr int kBodyTop = 31;        // edity: below the title box
constexpr int kBodyHeight = 200;    // the first layout sizes the body anyway

}  // namespace

void create_edit_boxes(HWND main) {
  mhW = main;
  place_panes = place_editor_panes;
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
