// Whole-editor faults met by using the program on a real display: what the preview pane is left
// showing after a load that was refused with a message, and a field typed at the end of the text.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "editor/main_window.h"
#include "preview/layout.h"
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

// A field code typed last, with no text after it, is drawn whole: the pane grows to its text
// at that tick, as it does for text typed after a field.
TEST(FieldAtTheEnd, ThePaneIsWideEnoughForItsText) {
  harness::start_editor();
  SendMessage(hEditWnd, EM_SETSEL, 2, 2);
  headless::type(hEditWnd, "A %Date%");
  headless::clear_text_outs();
  harness::tick();
  const std::string line = harness::preview_lines();
  ASSERT_GT(line.size(), std::string("A ").size());
  EXPECT_EQ(line.find('\n'), line.size() - 1) << line;  // one line
  const int needed = kTextX + int(line.size() - 1) * headless::kCharWidth;
  EXPECT_GE(headless::client_rect(harness::preview_pane()).right, needed) << line;
}

}  // namespace
