// The editor's windows on the headless backend without the editor's own procedures: the
// preview pane for yorvane-render, and the two edit boxes too for the benchmarks and fuzz targets.
#pragma once

#include "platform/win.h"

namespace host {

// Creates the main window (mhW) and the preview pane (hW): a captioned child whose client area
// is paneWidth pixels wide. paneProc handles the pane's messages (DefWindowProc when null).
void create_preview_windows(int paneWidth, WNDPROCFN paneProc = nullptr);

// Adds the title box and the body box (hTitleWnd, hEditWnd, edity) to the main window, placed
// as the editor places them.
void create_edit_boxes();

}  // namespace host
