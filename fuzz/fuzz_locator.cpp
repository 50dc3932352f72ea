// Fuzz target: the edit buffer and the field-code locator. A data text is split into the boxes
// and joined back, the code at an arbitrary caret is taken out and a field text put in its place.
#include <cstdint>
#include <cstring>
#include <string>

#include "dates/date_parser.h"
#include "dates/local_time.h"
#include "editor/edit_buffer.h"
#include "editor/field_locator.h"
#include "editor/main_window.h"
#include "fuzz/fuzz_support.h"
#include "platform/headless/headless.h"
#include "platform/text_encoding.h"
#include "platform/win.h"
#include "preview/layout.h"

namespace {

bool is_subsequence(const std::string& part, const std::string& whole) {
  size_t i = 0;
  for (char c : whole)
    if (i < part.size() && part[i] == c) i++;
  return i == part.size();
}

// StripEditData only takes title codes out: what stays is a subsequence of the text, msize says
// its length and the title fits the title box.
void check_strip(const std::string& text) {
  StripEditData();
  const std::string kept(mdata);
  if (int32_t(kept.size()) != msize) fuzz::fail("msize differs from the stripped text");
  if (!is_subsequence(kept, text)) fuzz::fail("stripping changed bytes it kept");
  if (char_count(TitleCapt) > size_t(kTitleBoxMax)) fuzz::fail("a title longer than the box");
}

// The joined text is the title line built from the title box, then the body box's text.
void check_joined(const std::string& body) {
  std::string title = headless::window_text(hTitleWnd);
  title.resize(bytes_of_chars(title, size_t(kTitleBoxMax)));
  if (title.empty()) title = " ";
  for (char& c : title)
    if (c == '"' || c == '%') c = '\'';
  const std::string expected = kTitleLineHead + title + kTitleLineTail + body;
  if (std::string(mdata, size_t(msize)) != expected) fuzz::fail("the joined text is not title line + body");
  if (TitlePlus != int32_t(expected.size() - body.size())) fuzz::fail("TitlePlus is not the title line's length");
}

// getfieldstring took out one code (or nothing) at fieldpos and kept every other byte. Returns
// the offset of the removal and sets removed to its length.
int32_t check_located(const std::string& joined, int32_t* removed) {
  if (fieldpos < mdata || fieldpos > mdata + msize) fuzz::fail("fieldpos outside the text");
  const int32_t at = int32_t(fieldpos - mdata);
  *removed = int32_t(joined.size()) - msize;
  if (*removed < 0 || at + *removed > int32_t(joined.size())) fuzz::fail("the located code grew the text");
  const std::string now(mdata, size_t(msize));
  if (now != joined.substr(0, size_t(at)) + joined.substr(size_t(at + *removed)))
    fuzz::fail("taking the code out changed other bytes");
  if (*removed > 0 && (joined[size_t(at)] != '%' || joined[size_t(at + *removed - 1)] != '%'))
    fuzz::fail("what was taken out is not a field code");
  return at;
}

// The text StripEditData leaves of text.
std::string stripped(const std::string& text) {
  fuzz::load_text(text);
  StripEditData();
  return std::string(mdata);
}

}  // namespace

FUZZ_TARGET(locator_input) {
  const fuzz::LocatorInput in = fuzz::read_locator_input(data, size);
  const uint16_t caret = in.caret;
  const uint8_t flags = in.flags;
  const std::string& field = in.field;
  const std::string& text = in.text;
  fuzz::ensure_edit_boxes();

  clock_fix(fuzz::kLocatorClock);
  zone_reset();
  date_parser_reset();
  layout_reset();
  fuzz::load_text(text);
  check_strip(text);

  fuzz::load_text(text);
  SetEditData();
  const std::string body = headless::window_text(hEditWnd);
  if (!GetEditData()) fuzz::fail("GetEditData refused a text the boxes hold");
  check_joined(body);

  const std::string joined(mdata, size_t(msize));
  SendMessage(hEditWnd, EM_SETSEL, WPARAM(caret), LPARAM(caret));
  getfieldstring();
  int32_t removed = 0;
  const int32_t at = check_located(joined, &removed);
  if (removed > 0) fuzz::check_stream();  // the code was found: the text was parsed again

  if (flags & 1) GetEditData();  // a preview tick rebuilt the buffer while the dialog was open
  std::memcpy(fieldstring, field.c_str(), field.size() + 1);
  setfieldstring();

  const std::string result = headless::window_text(hEditWnd);
  if (field.empty()) {
    if (result != body) fuzz::fail("an empty field text changed the body");
  } else {
    const std::string replaced = joined.substr(0, size_t(at)) + "%" + field + "%" +
                                 joined.substr(size_t(at + removed));
    if (result != stripped(replaced)) fuzz::fail("the body is not the old text with one code replaced");
    const int sel = headless::sel_start(hEditWnd);
    if (sel < 0 || size_t(sel) > result.size()) fuzz::fail("the caret is outside the body");
  }
  return 0;
}
