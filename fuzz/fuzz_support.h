// Shared pieces of the fuzz targets and of their regression test: the headless windows, the
// text put in the buffer, and the check that an ob stream is whole and readable element by element.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_inputs.h"
#include "platform/win.h"

namespace fuzz {

// The targets' one-input runs. A fuzzer build makes each the entry point of its own program;
// the regression test calls each on the stored inputs.
int render_input(const uint8_t* data, size_t size);
int date_input(const uint8_t* data, size_t size);
int locator_input(const uint8_t* data, size_t size);
int show_input(const uint8_t* data, size_t size);
int save_input(const uint8_t* data, size_t size);

// Says which property broke (and, when set, on which stored input) and aborts, so that the
// fuzzer keeps the input.
[[noreturn]] void fail(const char* what);
extern const char* input_name;

// Creates, once, a main window and a captioned preview pane on the headless backend (hW) and the
// ob stream; no body box, as while the pane is being created. Returns the main window.
HWND ensure_preview();

// Creates, once, the editor's title box and body box (hTitleWnd, hEditWnd) on the main window,
// which becomes the editor's (mhW).
void ensure_edit_boxes();

// Puts text into mdata through the buffer's own call, cut at its first zero byte.
void load_text(const std::string& text);

// Decodes a render input and compiles its text on the preview at its reading under its zone, the
// stream checked; the fuzz targets that read render inputs start so. The input's zone stays
// selected until the target calls zone_reset.
RenderInput compile_render_input(const uint8_t* data, size_t size);

// Fails unless the ob stream ends with its end marker and reads element by element; every
// field record is evaluated and its text must be shorter than 100 characters.
void check_stream();

}  // namespace fuzz

// Defines a target's run function; in a fuzzer build (YV_FUZZER) also libFuzzer's entry point.
#ifdef YV_FUZZER
#define FUZZ_TARGET(run)                                                             \
  extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {         \
    return fuzz::run(data, size);                                                    \
  }                                                                                  \
  int fuzz::run(const uint8_t* data, size_t size)
#else
#define FUZZ_TARGET(run) int fuzz::run(const uint8_t* data, size_t size)
#endif
