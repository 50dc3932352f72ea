// A main window and the preview pane on the headless backend, without the editor: for
// yorvane-render, the identity check, the benchmarks and the fuzz targets.
#pragma once

#include "platform/win.h"

namespace host {

// Hands the markup layer the preview's hooks, creates a main window and in it the preview pane
// (hW): a captioned child whose client area is paneWidth pixels wide. paneProc handles the
// pane's messages (DefWindowProc when null). Returns the main window.
HWND create_preview_windows(int paneWidth, WNDPROCFN paneProc = nullptr);

}  // namespace host
