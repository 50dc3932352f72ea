// Whole-editor faults met by using the program on a real display: what the preview pane is left
// showing after a load that was refused with a message.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "editor/main_window.h"
#include "platform/headless/headless.h"
#include "support/editor_harness.h"

namespace {

// Dispatches every waiting message and paint; returns the windows that were painted.
std::vector<HWND> painted_windows() {
  std::vector<HWND> painted;
  MSG m{};
  while (GetMessage(&m, nullptr, 0, 0)) {
    if (m.message == WM_PAINT) painted.push_back(m.hwnd);
    DispatchMessage(&m);
  }
  return painted;
}

bool contains(const std::vector<HWND>& v, HWND h) {
  return std::find(v.begin(), v.end(), h) != v.end();
}

// While the message about a refused file is up, the pane paints "No File Loaded"; the new
// text draws no line that would cover it, so the pane must be painted afresh afterwards.
TEST(RefusedOpen, ThePaneIsPaintedAfreshOnceTheMessageIsAnswered) {
  harness::start_editor();
  harness::TempDir dir;
  std::filesystem::create_directory(dir.file("sub.DAT"));
  painted_windows();  // the start-up's own painting

  headless::expect_open_file(dir.file("sub.DAT"));
  headless::expect_message_box(IDOK, "Can't read");
  harness::command(IDM_OPEN);
  ASSERT_TRUE(headless::script_done());
  EXPECT_TRUE(contains(painted_windows(), harness::preview_pane()));
  EXPECT_TRUE(headless::failures().empty());
}

}  // namespace
