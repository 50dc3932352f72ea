// Shared pieces of the fuzz targets and of their regression test: the headless windows, the
// text put in the buffer, and the check that an ob stream is whole and readable element by element.
#include "fuzz/fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "editor/headless_edit_boxes.h"
#include "host/headless_host.h"
#include "dates/field_eval.h"
#include "dates/local_time.h"
#include "editor/edit_buffer.h"
#include "editor/main_window.h"
#include "markup/ob_stream.h"
#include "markup/scanner.h"
#include "platform/headless/headless.h"
#include "platform/win.h"
#include "preview/layout.h"
#include "preview/preview_pane.h"

namespace fuzz {

const char* input_name = nullptr;

void fail(const char* what) {
  std::fprintf(stderr, "fuzz check failed: %s%s%s\n", what, input_name ? " on " : "",
               input_name ? input_name : "");
  std::fflush(stderr);
  abort();
}

HWND ensure_preview() {
  static HWND main = nullptr;
  if (main) return main;
  main = host::create_preview_windows(kPaneWidth);
  if (!ob_create()) fail("the ob stream could not be created");
  return main;
}

void ensure_edit_boxes() {
  static bool ready = false;
  if (ready) return;
  ready = true;
  host::create_edit_boxes(ensure_preview());
}

void load_text(const std::string& bytes) {
  // The editor never holds a zero byte in a text (it refuses such files), so the text ends there.
  // Through buf_set_text, so that the buffer knows the size of its block.
  if (!buf_set_text(bytes.c_str())) fail("no buffer for the text");
}

// A field record: the bytes 0 and 255, then its ten 32-bit values.
constexpr int32_t kRecordBytes = 2 + int32_t(sizeof(render_struct));

void check_stream() {
  if (obpos < 1 || obpos > kObLimit || obbase[obpos - 1] != 0) fail("the stream has no end marker");
  const int32_t end = obpos - 1;
  int32_t p = 0;
  while (p < end) {
    if (obbase[p] != 0) { p++; continue; }
    if (p + 1 >= end) fail("a 0 byte that is neither an element start nor the end");
    if (obbase[p + 1] == kObField) {
      if (p + kRecordBytes > end) fail("a field record cut short");
      const render_struct r = ob_read_record(obbase + p + 2);
      char s[kFieldBufSize];
      render_data(s, r.per1, r.per2, int16_t(r.pya1), int16_t(r.pya2), int16_t(r.operation),
                  int16_t(r.whatshow), int16_t(r.format), r.multiplier, int16_t(r.mult),
                  int16_t(r.comma));
      if (strnlen(s, sizeof s) >= size_t(kFieldTextMax)) fail("a field text of 100 characters or more");
      p += kRecordBytes;
    } else if (obbase[p + 1] == kObCommand) {
      if (p + 2 >= end) fail("a command without its code");
      p += 3 + ob_command_args(obbase[p + 2]);
      if (p > end) fail("a command's arguments run past the end marker");
    } else {
      fail("an element of unknown kind");
    }
  }
  if (p != end) fail("the last element runs past the end marker");
}

RenderInput compile_render_input(const uint8_t* data, size_t size) {
  RenderInput in = read_render_input(data, size);
  ensure_preview();
  clock_fix(in.at);
  zone_select(in.zone.c_str());
  load_text(in.text);
  layout_reset();
  parse_file();
  check_stream();
  return in;
}

}  // namespace fuzz
