// The field-code locator: finds the field code at the body box's caret, loads the field dialog's
// model of it (rs, lia) through a marked parse, and writes the composed field code back.
#include "editor/field_locator.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "dates/date_parser.h"
#include "editor/edit_buffer.h"
#include "editor/main_window.h"
#include "markup/scanner.h"
#include "preview/preview_pane.h"

char* fieldpos = nullptr;
char fieldstring[kFieldStringSize];
render_struct rs;
LocatedField located;

namespace {

constexpr char kPercent = '%';
constexpr int kLiaCount = 6;          // month, day, year, hour, minute, second

// The record a new field starts from: everything 0 but comma grouping.
constexpr render_struct kNewField = {0, 0, 0, 0, 0, 0, 0, 0.0f, 0, 1};

// A pair of percent signs, as offsets of its opening and closing "%" in mdata.
struct PercentPair {
  int32_t open;
  int32_t close;
};

// Pairs percent signs from the first byte of the text on (the first opens, the next closes) and
// finds the pair whose text holds the caret at offset p: open + 1 <= p < close + 1. The scan
// ends at that pair, at a "%" without a partner, or at the end; each step moves past a "%".
bool find_percent_pair(const char* text, int32_t size, int32_t p, PercentPair* pair) {
  const char* end = text + size;
  const char* open = static_cast<const char*>(std::memchr(text, kPercent, size));
  while (open != nullptr) {
    const char* close = static_cast<const char*>(std::memchr(open + 1, kPercent, end - open - 1));
    if (close == nullptr) return false;
    if (open + 1 - text <= p && p < close + 1 - text) {
      *pair = {int32_t(open - text), int32_t(close - text)};
      return true;
    }
    open = static_cast<const char*>(std::memchr(close + 1, kPercent, end - close - 1));
  }
  return false;
}

// Walks the stream element by element from obsaved to the end marker and takes the field
// record found there. Only the marked code's output lies behind obsaved (the parse stopped at
// its closing "%"), and a code writes at most one record, after any commands of its own; a
// code that wrote none (a directive, a condition, a comment, a literal "%") yields false.
bool read_marked_record(render_struct* out) {
  const int32_t end = obpos - 1;  // the end marker
  if (obbase == nullptr || obsaved < 0 || obsaved >= end) return false;
  bool found = false;
  int32_t p = obsaved;
  while (p < end) {  // every step moves p forward by at least one byte
    const int32_t size = ob_element_size(p);
    if (size == 0) return false;  // a stream cut short: no sound record to take
    if (obbase[p] == 0 && obbase[p + 1] == kObField) {
      *out = ob_read_record(obbase + p + 2);
      found = true;
    }
    p += size;
  }
  return found;
}

// Parses the text with the marker in place, twice. First only through the marked code's
// closing "%", so that its output is the last thing in the stream and lia holds the date that
// the code names or, when it names none, the date it carries over from the codes before it.
// Then the whole text, so that the preview's stream is complete again; the recording of the
// first parse is kept.
bool marked_parse(const PercentPair& pair, render_struct* record) {
  const int32_t whole = msize;
  msize = pair.close + 1;
  obsaved = -1;
  parse_file();
  const bool marked = getlastdate < 2 && read_marked_record(record);
  int16_t recorded[kLiaCount];
  std::memcpy(recorded, lia, sizeof recorded);
  char recorded_text[kLastDateSize];
  std::memcpy(recorded_text, last_date, sizeof recorded_text);

  msize = whole;
  parse_file();
  std::memcpy(lia, recorded, sizeof recorded);
  std::memcpy(last_date, recorded_text, sizeof recorded_text);
  return marked;
}

void load_new_field() {
  rs = kNewField;
  std::memset(lia, 0, sizeof lia);
}

// The caret of the body box as an offset into the body, through the pointer form of EM_GETSEL
// (the packed result holds only 16 bits of each offset). Only the selection's start counts.
int32_t body_caret(int32_t body_length) {
  DWORD start = 0, end = 0;
  SendMessage(hEditWnd, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
              reinterpret_cast<LPARAM>(&end));
  return start > DWORD(body_length) ? body_length : int32_t(start);
}

void remove_bytes(int32_t at, int32_t count) {
  std::memmove(mdata + at, mdata + at + count, size_t(msize - at - count + 1));
  msize -= count;
}

bool buffer_rebuilt() {
  return located.valid && (mdata != located.buffer || msize != located.size);
}

// The buffer holds the boxes' text again: take the located code out once more at its place.
// The body box cannot change while the modal dialog is open, so the code is where it was; should
// it not be, nothing is taken out and the new code is only inserted, so that no text is lost.
void retake_field_code() {
  fieldpos = nullptr;
  if (!GetEditData()) return;
  int32_t at = located.offset > msize ? msize : located.offset;
  const int32_t n = located.removed;
  if (n > 0 && at + n <= msize && mdata[at] == kPercent && mdata[at + n - 1] == kPercent)
    remove_bytes(at, n);
  fieldpos = mdata + at;
}

// Puts the body box's caret just behind the new code and scrolls it into view.
void place_caret_behind(int32_t text_offset, int32_t text_length_before_strip) {
  const int32_t stripped = text_length_before_strip - msize;
  int32_t caret = text_offset - stripped;
  if (caret < 0) caret = 0;
  if (caret > msize) caret = msize;
  SendMessage(hEditWnd, EM_SETSEL, WPARAM(caret), LPARAM(caret));
  SendMessage(hEditWnd, EM_SCROLLCARET, 0, 0);
}

// Gives the body box the new body by replacing only the part that differs from what it shows,
// as one step of the box's undo, so that the user's undo brings the old text back at once. The
// part's ends never fall between the CR and the LF of a line end.
void replace_body(const char* body, int32_t length) {
  const int shown_length = GetWindowTextLength(hEditWnd);
  std::string shown(size_t(shown_length) + 1, '\0');
  shown.resize(size_t(GetWindowText(hEditWnd, shown.data(), shown_length + 1)));
  const std::string_view now(body, size_t(length));
  const size_t shortest = std::min(shown.size(), now.size());
  size_t head = 0;
  while (head < shortest && shown[head] == now[head]) ++head;
  size_t tail = 0;
  while (tail < shortest - head && shown[shown.size() - 1 - tail] == now[now.size() - 1 - tail])
    ++tail;
  if (head > 0 && shown[head - 1] == '\r') --head;
  if (tail > 0 && shown[shown.size() - tail] == '\n') --tail;
  const std::string put(now.substr(head, now.size() - head - tail));
  SendMessage(hEditWnd, EM_SETSEL, WPARAM(head), LPARAM(shown.size() - tail));
  SendMessage(hEditWnd, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(put.c_str()));
}

}  // namespace

void getfieldstring() {
  located = LocatedField{};
  load_new_field();
  fieldpos = nullptr;
  if (hEditWnd == nullptr || !GetEditData() || mdata == nullptr) return;

  const int32_t p = TitlePlus + body_caret(msize - TitlePlus);
  PercentPair pair;
  if (find_percent_pair(mdata, msize, p, &pair)) {
    mdata[pair.open] = char(kFieldMarker);
    render_struct record;
    if (marked_parse(pair, &record))
      rs = record;
    else
      load_new_field();
    const int32_t removed = pair.close + 1 - pair.open;
    remove_bytes(pair.open, removed);
    fieldpos = mdata + pair.open;
    located = {true, mdata, msize, pair.open, removed};
  } else {
    fieldpos = mdata + p;
    located = {true, mdata, msize, p, 0};
  }
}

void setfieldstring() {
  const size_t n = strnlen(fieldstring, kFieldStringSize - 1);
  if (n == 0) return;
  if (buffer_rebuilt()) retake_field_code();
  located.valid = false;
  if (mdata == nullptr || fieldpos == nullptr) return;

  // GetEditData keeps 1024 bytes free beyond the body, more than the title line and one code
  // take; the check only makes sure that the block is never written past.
  const size_t tail = std::strlen(fieldpos) + 1;
  const size_t used = size_t(fieldpos - mdata) + tail;
  if (used + n + 2 > size_t(buf_block_size(mdataalloc))) return;

  std::memmove(fieldpos + n + 2, fieldpos, tail);
  fieldpos[0] = kPercent;
  std::memcpy(fieldpos + 1, fieldstring, n);
  fieldpos[n + 1] = kPercent;
  msize = int32_t(used + n + 1);

  const int32_t behind = int32_t(fieldpos - mdata) + int32_t(n) + 2;
  const int32_t joined_length = msize;
  StripEditData();
  replace_body(mdata, msize);
  bEditModify = 1;
  place_caret_behind(behind, joined_length);
}
