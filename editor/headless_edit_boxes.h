// The editor's title box and body box on a host's main window, for the benchmarks and fuzz
// targets that drive the edit buffer and the field locator without the editor's own windows.
#pragma once

#include "platform/win.h"

namespace host {

// Makes main the editor's main window (mhW), adds the title box and the body box (hTitleWnd,
// hEditWnd, edity) placed as the editor places them, and has the layout place the panes as the
// editor does.
void create_edit_boxes(HWND main);

}  // namespace host
