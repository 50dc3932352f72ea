// The preview layout: walks the ob stream, evaluates every field, breaks the text into justified
// lines of at most 100 characters, draws them into the preview pane and sizes the panes. Its
// text is UTF-8, read character by character as text_encoding.h's char_at reads it.
#include "preview/layout.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dates/field_eval.h"
#include "dates/local_time.h"
#include "markup/ob_stream.h"
#include "markup/scanner.h"
#include "preview/preview_pane.h"
#include "platform/text_encoding.h"

int16_t pixwide = 0;
int32_t linesdeep = 0;
int16_t cychar = 0;
int32_t ywide = 0;
int16_t resizerend = 0;
sized_field_texts sized_texts;
laid_lines laid;
bool layout_keeps_walk = true;
char TitleCapt[kTitleCaptSize];
void (*place_panes)(int16_t xwide) = nullptr;
const layout_sink* lsink = nullptr;
void (*line_printer)(int32_t row, int lead, const char* text, int bytes) = nullptr;

namespace {

constexpr uint8_t kLineBreak = 10;
constexpr int kTrailingBlanks = 5;     // blanks after the text of every drawn line
constexpr int kMeasureRoom = kLineBufSize - 1;  // most characters measured at once
constexpr uint64_t kHigh8 = 0x8080808080808080ULL;  // the high bit of each of eight bytes
constexpr int kDrawRoom = kLineBufSize - 1;     // most characters of one drawn string
constexpr int64_t kPassesPerByte = 4;  // layout passes per byte of the stream, at most
// Runs near the room's edge that a layout call measures outright before it works out the bound
// on a byte's width. The bound measures every byte once, which on a real font loads the glyph of
// each: more than measuring the few runs of a short text, far less than measuring every run of a
// long one. Either way a run widens the room exactly when its measure says it must.
constexpr int kMeasuresBeforeBound = 8;

enum Justify : int16_t { kLeft = 0, kCentre = 1, kRight = 2 };

constexpr size_t kRecordValues = sizeof(render_struct);  // the value bytes behind 0, 255
// Field texts one call remembers by their records: a text mostly repeats a few field codes,
// and within one call the moment and the zone are the same, so a record gives the same text.
// Each record has two slots, its own and its pair's, so that two records meeting in one slot
// are both kept.
constexpr int kFieldMemoSlots = 2048;
static_assert(std::has_single_bit(unsigned(kFieldMemoSlots)), "the slot is the top bits of a product");

// No member has an initializer: the memo is a static block, zero as the program starts.
struct field_memo_slot {
  uint32_t call;  // the call that worked the text out (layout_calls); only its own are read
  uint8_t len;
  uint8_t chars;  // the text's characters
  uint8_t values[kRecordValues];
  char text[kFieldTextMax];
};

// A sizing pass's meeting with the last one behind an edit ("Meeting the last sizing pass").
struct walk_resync {
  bool on = false;
  int32_t from = 0;   // the walk's read positions from here on read as the last stream's, shifted
  int32_t shift = 0;  // the stream's length less the last one's
  size_t next = 0;    // the first of laid.later the walk has not passed
  int32_t met_at = -1;  // where the walk met the last pass
};

// State of one call of render_ob.
struct Layout {
  HDC hdc = nullptr;
  int blank = kBlankFallback;  // width of one blank in the pane's font, measured once per call
  // n characters never measure wider than n times this (byte_bound()); 0 until the runs
  // measured outright reach kMeasuresBeforeBound, so that a call with little text to measure
  // asks no width of every byte.
  int byte_bound = 0;
  int measured_outright = 0;  // runs near the edge measured while there was no bound
  walk_resync* resync = nullptr;  // the sizing pass's meeting with the last one, if any
  bool rows_kept = false;  // the pane keeps what was drawn: rows drawn as before are left
  // Up to this many characters fit the room less its 10-pixel margin, at byte_bound each: a
  // line and run no longer cannot widen the room (measure_run). -1 when the margin is all.
  int fitting = -1;
  int16_t display = 0;
  int16_t linelen_p = 0;
  int16_t justify = kLeft;
  char lb[kLineBufBytes] = {};
  text_look lb_look[kLineBufBytes];  // the look of each byte of lb
  int lb_c = 0;    // characters in lb
  int lb_len = 0;  // bytes in lb
  bool same_moment = false;  // the clock reads as it read for the sized texts
  bool sized_ok = false;  // the drawing pass shows the sizing pass's moment (may_draw_laid_lines)
  text_look look = kDefaultLook;    // the look the command escapes read so far set
  char leftover[kLeftoverSize] = {};  // the text render_data made for the last field record
  // The field text waiting to be placed: in leftover, or where the sizing pass kept it; none
  // while waiting_len is 0.
  const char* waiting = leftover;
  int waiting_len = 0;
  int waiting_chars = 0;  // its characters
  int32_t ld = 0;
  int16_t pw = 0;
  int32_t locy = 1;
  int32_t obp = 0;
  // The 0 byte that ends the text at the read position (obpos when none does): a run that
  // spans line breaks is scanned for it once, not again for each of its lines. Stale while
  // below obp.
  int32_t zero_at = -1;
  char ds[kLineBufBytes];  // the drawn string: all blanks but while a line is drawn
};

int text_width(HDC hdc, const char* s, int n) { return LOWORD(GetTextExtent(hdc, s, n)); }

int blank_width(HDC hdc) {
  const int b = text_width(hdc, " ", 1);
  return b == 0 ? kBlankFallback : b;
}

// The widest single byte in the pane's font, plus the pixel a byte can add when a sum of
// advances is rounded: by the measure's rule (win.h) n bytes never measure wider than n times
// this, whichever they are.
int byte_bound(HDC hdc) {
  int widest = 0;
  for (int b = 0; b < 256; ++b) {
    const char c = char(b);
    widest = std::max(widest, text_width(hdc, &c, 1));
  }
  return widest + 1;
}

// Runs are scanned eight bytes at a time while eight are left (read with memcpy, never past
// the end), the rest one by one: the runs between fields are mostly short, their lines rarely.
constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
constexpr uint64_t kBreaks8 = 0x0101010101010101ULL * kLineBreak;

// The high bit of every byte of v that is 0. No carry crosses from one byte into the next, so
// only the bytes that are 0 are flagged, and the first flag is the first 0 in either byte order.
constexpr uint64_t zero_bytes(uint64_t v) { return ~(((v & kLow7) + kLow7) | v | kLow7); }

// The place in memory order of the first byte flagged in m (m is not 0).
int first_flagged(uint64_t m) {
  const bool little = std::endian::native == std::endian::little;
  return (little ? std::countr_zero(m) : std::countl_zero(m)) / 8;
}

// The bytes of a value that lie before its k-th in memory order (k from 0 to 7).
uint64_t bytes_before(int k) {
  if (k == 0) return 0;
  const bool little = std::endian::native == std::endian::little;
  return little ? (uint64_t{1} << (8 * k)) - 1 : ~uint64_t{0} << (64 - 8 * k);
}

// The offset of the first 0 byte of s[0..n), n when none is.
int first_zero(const uint8_t* s, int n) {
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t v;
    std::memcpy(&v, s + i, sizeof v);
    if (const uint64_t m = zero_bytes(v)) return i + first_flagged(m);
  }
  while (i < n && s[i] != 0) ++i;
  return i;
}

// Copies s[0..n) into d up to its first 0 or line break and returns that byte's offset, n when
// none is. d may take some bytes more from s, but never more than n in all. *high is set when a
// byte copied may be one of a character of more than one byte.
int copy_to_stop(char* d, const uint8_t* s, int n, bool* high) {
  int i = 0;
  uint64_t highs = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t v;
    std::memcpy(&v, s + i, sizeof v);
    std::memcpy(d + i, &v, sizeof v);
    if (const uint64_t m = zero_bytes(v) | zero_bytes(v ^ kBreaks8)) {
      // Only the bytes before the stop are the run's: those behind it (a record's, say) are not.
      const int stop = first_flagged(m);
      *high = ((highs | (v & bytes_before(stop))) & kHigh8) != 0;
      return i + stop;
    }
    highs |= v;
  }
  uint8_t tail = 0;
  for (; i < n && s[i] != 0 && s[i] != kLineBreak; ++i) tail |= (d[i] = char(s[i]), s[i]);
  *high = (highs & kHigh8) != 0 || (tail & 0x80) != 0;
  return i;
}

// Copies whole characters of s[0..n) into d up to the first 0 or line break, chars characters at
// most; returns the bytes copied and their characters in *got. No character holds a 0 or a line
// break: only ASCII bytes are either.
int copy_chars_to_stop(char* d, const uint8_t* s, int n, int chars, int* got) {
  const char* from = reinterpret_cast<const char*>(s);
  int i = 0, c = 0;
  // Ends: every round takes one character, at least one byte.
  while (c < chars && i < n && s[i] != 0 && s[i] != kLineBreak) {
    const int len = s[i] < 0x80 ? 1 : char_len(from + i, size_t(n - i));
    for (int k = 0; k < len; ++k) d[i + k] = from[i + k];
    i += len;
    ++c;
  }
  *got = c;
  return i;
}

// Appends n blanks to s (holding len characters), never past room; returns the new length.
int add_blanks(char* s, int len, int n, int room) {
  const int end = std::clamp(len + std::max(n, 0), len, room);
  std::memset(s + len, ' ', size_t(end - len));
  return end;
}

// The bytes of lb from `from` up to lb_len take the look in force. Only a sink shows looks.
void mark_look(Layout& L, int from) {
  if (!lsink) return;
  std::fill(L.lb_look + from, L.lb_look + L.lb_len, L.look);
}

// The offset of a completed line inside the room, by the justification in force. A line wider
// than the room has no room to move in: it starts at the left.
int line_offset(int16_t justify, int dx, int linelen_p) {
  if (dx == linelen_p) return 0;
  int off = 0;
  if (justify == kCentre) off = (linelen_p - dx) / 2;
  if (justify == kRight) off = linelen_p + 5 - dx;
  return std::max(off, 0);
}

// --- Drawing only the rows that changed ------------------------------------------------------
// On a pane that keeps what is drawn on it, a drawing pass leaves a row as it is when it would draw
// there just what it drew there last: the same justification blanks and text in the same room,
// with the same blank and row height, so the same string. A paint of the whole pane (which erases
// it first), a drawing of it by another (the look) and the blank rows drawn over a row make the
// row be drawn again.
struct drawn_row {
  int lead = -1;  // the justification blanks; -1: what the row shows is not known
  int room = 0;
  int blank = 0;
  int height = 0;
  std::string text;  // the text's bytes
};
std::vector<drawn_row> drawn_rows;  // by row, from 0

void forget_row(int32_t row) {
  if (row >= 0 && size_t(row) < drawn_rows.size()) drawn_rows[size_t(row)].lead = -1;
}

// The row holds what the line (its bytes at line) would draw there; otherwise it is noted as
// drawn now.
bool row_drawn_already(const Layout& L, const char* line, int lead, int text_bytes) {
  if (L.locy < 0) return false;
  if (size_t(L.locy) >= drawn_rows.size()) drawn_rows.resize(size_t(L.locy) + 1);
  drawn_row& d = drawn_rows[size_t(L.locy)];
  if (d.lead == lead && d.room == L.linelen_p && d.blank == L.blank && d.height == cychar &&
      d.text.size() == size_t(text_bytes) && std::memcmp(d.text.data(), line, size_t(text_bytes)) == 0)
    return true;
  d.lead = lead;
  d.room = L.linelen_p;
  d.blank = L.blank;
  d.height = cychar;
  d.text.assign(line, size_t(text_bytes));
  return false;
}

// Draws the completed line, its bytes at line (lb_c characters, lb_len bytes), padded with
// blanks: the justification blanks, the text, five blanks, and as many more as cover the rest of
// the room.
// With a sink the line goes out as runs of one look each, after the same justification blanks.
void draw_line(Layout& L, const char* line, int offset) {
  const int b = L.blank;
  const int lead = std::min(offset / b + 1, kDrawRoom);
  const int text = std::min<int>(L.lb_c, kDrawRoom - lead);  // characters
  const int text_bytes =
      text == L.lb_c ? L.lb_len : int(bytes_of_chars(std::string_view(line, size_t(L.lb_len)), size_t(text)));
  if (lsink) {
    int col = lead;
    // Ends: every run takes at least one character of the text.
    for (int i = 0; i < text_bytes;) {
      int e = i + 1;
      while (e < text_bytes && std::memcmp(&L.lb_look[e], &L.lb_look[i], sizeof(text_look)) == 0) ++e;
      // A character's bytes share its look, so runs end between characters.
      lsink->run(L.locy, col, line + i, e - i, L.lb_look[i]);
      col += L.lb_c == L.lb_len ? e - i : int(char_count(std::string_view(line + i, size_t(e - i))));
      i = e;
    }
    ++L.locy;
    return;
  }
  if (line_printer) {
    line_printer(L.locy, lead, line, text_bytes);
    ++L.locy;
    return;
  }
  if (L.rows_kept && row_drawn_already(L, line, lead, text_bytes)) {
    ++L.locy;
    return;
  }
  // ds holds blanks: the text goes in behind the justification blanks and out again after. Each
  // blank is a character of one byte.
  std::memcpy(L.ds + lead, line, size_t(text_bytes));
  const int n = std::min(lead + text + kTrailingBlanks, kDrawRoom);
  int n_bytes = n + text_bytes - text;
  const int k = std::abs(L.linelen_p + 10 - text_width(L.hdc, L.ds, n_bytes)) / b;
  n_bytes += std::min(n + k, kDrawRoom) - n;
  TextOut(L.hdc, kTextX, L.locy * cychar, L.ds, n_bytes);
  std::memset(L.ds + lead, ' ', size_t(text_bytes));
  ++L.locy;
}

// The room is linelen_p wide: how many characters surely fit it (Layout::fitting). Without
// the bound only none surely do.
void set_room(Layout& L, int linelen_p) {
  L.linelen_p = int16_t(linelen_p);
  const int margin = L.linelen_p - 10;
  L.fitting = margin < 0 ? -1 : L.byte_bound == 0 ? 0 : margin / L.byte_bound;
}

// What a kept line's entry begins with.
struct line_head {
  int32_t dx;       // the line's width
  int16_t chars;    // lb_c
  int16_t bytes;    // lb_len
  int16_t justify;  // the justification in force when it was completed
  int16_t unused;   // 0: every byte of an entry is set, so that entries compare as bytes
};
static_assert(sizeof(line_head) == 12, "a line's head has no padding");

// Gives the kept lines' block room for n bytes in all, keeping its entries; only the entries
// written are ever read.
void make_line_room(laid_lines& k, size_t n) {
  if (n <= k.room_bytes) return;
  n = std::max(n, 2 * k.room_bytes);
  auto block = std::make_unique_for_overwrite<uint8_t[]>(n);
  if (k.used > 0) std::memcpy(block.get(), k.entries.get(), k.used);
  k.entries = std::move(block);
  k.room_bytes = n;
}

void keep_line(const Layout& L, int dx) {
  laid_lines& k = laid;
  const line_head h{dx, int16_t(L.lb_c), int16_t(L.lb_len), L.justify, 0};
  const size_t looks = lsink ? size_t(L.lb_len) * sizeof(text_look) : 0;
  make_line_room(k, k.used + sizeof h + size_t(L.lb_len) + looks);
  uint8_t* at = k.entries.get() + k.used;
  std::memcpy(at, &h, sizeof h);
  std::memcpy(at + sizeof h, L.lb, size_t(L.lb_len));
  if (looks > 0) std::memcpy(at + sizeof h + size_t(L.lb_len), L.lb_look, looks);
  k.used += sizeof h + size_t(L.lb_len) + looks;
  ++k.count;
}

void complete_line(Layout& L) {
  ++L.ld;
  const int dx = text_width(L.hdc, L.lb, L.lb_len);
  if (L.display == 0) keep_line(L, dx);
  L.pw = int16_t(std::max<int>(L.pw, std::min<int>(dx + 3, L.linelen_p)));
  const int offset = line_offset(L.justify, dx, L.linelen_p);
  if (L.display == 1) draw_line(L, L.lb, offset);
  L.lb[0] = 0;
  L.lb_c = 0;
  L.lb_len = 0;
}

// The width of the first len bytes (chars characters) of line followed by the run, as far as the
// measure takes: the run is copied behind them, where line has the room.
int width_with_run(HDC hdc, char* line, int len, int chars, const uint8_t* run, int run_len) {
  // As many characters as the measure takes: the run's bytes are its characters' unless it has
  // a byte of a longer one.
  const int room = std::max(kMeasureRoom - chars, 0);
  int from_run = std::min(run_len, room);
  if (std::any_of(run, run + from_run, [](uint8_t c) { return c >= 0x80; }))
    from_run = int(bytes_of_chars(
        std::string_view(reinterpret_cast<const char*>(run), size_t(run_len)), size_t(room)));
  std::memcpy(line + len, run, size_t(from_run));
  return text_width(hdc, line, len + from_run);
}

// Widens the room when the line so far followed by the run, as far as the measure takes, would
// not fit: works out the bound first if it is not yet and enough runs have been measured
// outright, and when even that leaves the run near the edge (or there is no bound yet) copies it
// behind the line in lb (which has the room) and measures it with the line.
// The line's end is not moved: the caller copies onto the line what goes there. Rarely
// needed (measure_run), so kept out of the walk's loop.
// Returns the width measured, -1 when the bound showed that it fits after all.
[[gnu::noinline]] int measure_near_edge(Layout& L, const uint8_t* run, int run_len) {
  if (L.byte_bound == 0 && ++L.measured_outright > kMeasuresBeforeBound) {
    L.byte_bound = byte_bound(L.hdc);
    set_room(L, L.linelen_p);
    if (L.lb_len + run_len <= L.fitting) return -1;
  }
  const int w = width_with_run(L.hdc, L.lb, L.lb_len, L.lb_c, run, run_len);
  if (w > L.linelen_p - 10) {
    L.pw = int16_t(w + 10);
    set_room(L, w + 20);
  }
  return w;
}

// The line so far followed by the whole run, as far as the measure takes (at most kMeasureRoom
// characters in all), widens the room when it would not fit. Most runs end far from the room's
// edge: when even the bound on as many characters as the line and the whole run hold fits, so
// does their width, and nothing needs copying or measuring.
// The sizing pass keeps every measure with what the drawing pass would need to make it again:
// run_at is where the run starts in the stream, -1 for the field text placed behind it.
[[gnu::always_inline]] inline void measure_run(Layout& L, const uint8_t* run, int run_len, int32_t run_at) {
  const int bound = L.lb_len + run_len;
  const int w = bound > L.fitting ? measure_near_edge(L, run, run_len) : -1;
  if (L.display == 0)
    laid.measures.push_back({L.ld, bound, w, run_at, run_len, int16_t(L.lb_len), int16_t(L.lb_c)});
}

// Places the waiting field text when it fits the line; returns true when the line is complete
// without it. A text too long for any line is placed on an empty line whole, as far as the
// leftover buffer held it, so that it is shown rather than waiting for ever. A field that ends
// the stream (its record is followed by the end marker) is measured with its line as a text run
// is: no run after it would widen the room, and its text would be cut off at the pane's edge.
// Any other field is left to the run after it, which measures the line with the field in it.
bool place_leftover(Layout& L) {
  const int len = L.waiting_len;
  const int chars = L.waiting_chars;
  if (L.lb_c > 0 && L.lb_c + chars >= kLineLen) return true;
  if (L.obp >= obpos - 1) measure_run(L, reinterpret_cast<const uint8_t*>(L.waiting), len, -1);
  std::memcpy(L.lb + L.lb_len, L.waiting, size_t(len));
  L.lb_c += chars;
  L.lb_len += len;
  L.lb[L.lb_len] = 0;
  mark_look(L, L.lb_len - len);
  L.waiting_len = 0;
  return false;
}

enum class RunEnd { Complete, Open, AtZero };

// Places the text run at the read position, up to its first line break and at most to the end
// of the line.
RunEnd place_run(Layout& L) {
  // The stream and the positions are read once: the bytes stored into the line below could
  // otherwise be any of them, for all the compiler knows, and each would be read again.
  const uint8_t* const ob = obbase;
  const int32_t end = obpos;
  const int32_t at = L.obp;
  const int from = L.lb_c;
  const uint8_t* run = ob + at;
  if (run[0] == 0 && from < kLineLen) {
    // No text before the element, on a line not yet full: nothing goes onto the line, and only
    // the line so far (a field text placed last is measured first here) is checked against the
    // room.
    measure_run(L, run, 0, at);
    L.obp = at + 1;
    return RunEnd::AtZero;
  }
  const int32_t avail = end - at;
  // The run goes onto the line up to its first line break, as far as the line has room: when
  // no break comes within that room the line is cut there. The room counts characters; a run
  // of bytes below 0x80 has as many as bytes.
  const int room = int(std::min<int32_t>(std::max(kLineLen - from, 0), avail));
  char* const dest = L.lb + L.lb_len;
  // A run that begins with its line break (most lines' end) puts nothing onto the line.
  bool high = false;
  int j = run[0] == kLineBreak && room > 0 ? 0 : copy_to_stop(dest, run, room, &high);
  int chars = j;
  if (high) j = copy_chars_to_stop(dest, run, int(avail), room, &chars);
  if (L.zero_at < at)
    L.zero_at = at + (j < avail && run[j] == 0 ? j : j + first_zero(run + j, avail - j));
  measure_run(L, run, L.zero_at - at, at);  // the whole run, up to its 0
  const int to = from + chars;
  const int from_byte = L.lb_len;
  L.lb_c = to;
  L.lb_len += j;
  L.lb[L.lb_len] = 0;
  mark_look(L, from_byte);
  const int32_t stop = at + j;
  if (to >= kLineLen) {  // cut
    L.obp = stop;
    return RunEnd::Complete;
  }
  if (stop < end && ob[stop] == kLineBreak) {
    L.obp = stop + 1;
    return to > 0 ? RunEnd::Complete : RunEnd::Open;
  }
  L.obp = stop + 1;  // steps over the 0 byte that ended the run
  return RunEnd::AtZero;
}

static_assert(kFieldTextMax <= 256, "a field's length fits the one byte of its memo slot");

// The field texts of the present call, by record: a slot holds one of another call until this
// call writes it.
uint32_t layout_calls = 0;
field_memo_slot field_memo[kFieldMemoSlots];

// The memo slot of a record: its five 64-bit words, each turned by its own amount and joined, mixed
// by one multiply; the top bits. Records mostly differ in their dates, the first two words.
size_t memo_slot(const uint8_t* values) {
  uint64_t w[kRecordValues / 8];
  std::memcpy(w, values, sizeof w);
  const uint64_t joined = w[0] ^ std::rotl(w[1], 29) ^ std::rotl(w[2], 13) ^ std::rotl(w[3], 43) ^ std::rotl(w[4], 7);
  return size_t((joined * 0x9E3779B97F4A7C15u) >> (64 - std::countr_zero(unsigned(kFieldMemoSlots))));
}

bool holds_record(const field_memo_slot& m, const uint8_t* values) {
  return m.call == layout_calls && std::memcmp(m.values, values, kRecordValues) == 0;
}

// The field's text, waiting to be placed: from the call's memo when a field of the same record
// was worked out before in the call, else worked out and remembered in the record's own slot
// (a text of the call there moves to the pair's). The field's daylight bit is followed either
// way, as evaluating it does.
void evaluate_field(Layout& L, const uint8_t* values) {
  const size_t slot = memo_slot(values);
  const render_struct r = ob_read_record(values);
  for (const size_t k : {slot, slot ^ 1}) {
    const field_memo_slot& m = field_memo[k];
    if (!holds_record(m, values)) continue;
    follow_field_daylight(int16_t(r.comma));
    L.waiting = m.text;
    L.waiting_len = m.len;
    L.waiting_chars = m.chars;
    return;
  }
  // Every text render_data makes fits the leftover buffer whole.
  static_assert(kFieldTextMax <= kLeftoverSize, "a field's text fits the leftover buffer");
  render_data(L.leftover, r.per1, r.per2, int16_t(r.pya1), int16_t(r.pya2), int16_t(r.operation),
              int16_t(r.whatshow), int16_t(r.format), r.multiplier, int16_t(r.mult),
              int16_t(r.comma));
  L.waiting = L.leftover;
  L.waiting_len = int(std::strlen(L.leftover));
  L.waiting_chars = int(char_count(std::string_view(L.waiting, size_t(L.waiting_len))));
  if (field_memo[slot].call == layout_calls) field_memo[slot ^ 1] = field_memo[slot];
  field_memo_slot& m = field_memo[slot];
  m.call = layout_calls;
  std::memcpy(m.values, values, kRecordValues);
  m.len = uint8_t(L.waiting_len);
  m.chars = uint8_t(L.waiting_chars);
  std::memcpy(m.text, L.leftover, size_t(L.waiting_len));
}

void read_field(Layout& L) {
  const uint8_t* values = obbase + L.obp + 1;
  evaluate_field(L, values);
  if (L.display == 0) {
    laid.field_read = true;
    laid.last_comma = int16_t(ob_read_record(values).comma);
    ++laid.fields;
  }
  L.obp += 1 + int32_t(sizeof(render_struct));
}

// A tab fills the line with blanks to the next stop, 1 to 5 characters on.
void tab(Layout& L) {
  const int t = (L.lb_c / kTabStop + 1) * kTabStop;
  const int from = L.lb_len;
  const int blanks = std::clamp(t, L.lb_c, kLineBufSize - 1) - L.lb_c;
  L.lb_len = add_blanks(L.lb, L.lb_len, blanks, kLineBufBytes - 1);
  L.lb_c += L.lb_len - from;
  L.lb[L.lb_len] = 0;
  mark_look(L, from);
}

// The colours, blink and border escapes change the look of what follows and reach the sink;
// the preview draws nothing of them.
void read_look(Layout& L, uint8_t command) {
  const uint8_t a = obbase[L.obp];
  if (command == kCmdBackground) L.look.bg = a;
  if (command == kCmdForeground) L.look.fg = a;
  if (command == kCmdBlink) L.look.blink = a;
  if (command == kCmdBorder && lsink && L.obp + 1 < obpos) {
    lsink->border(a, obbase[L.obp + 1], L.look);
    if (L.display == 0) laid.borders.push_back({L.ld, a, obbase[L.obp + 1], L.look});
  }
}

// A command escape at the read position (on its 254). Arguments beyond the stream are not read.
void read_command(Layout& L) {
  if (L.obp + 1 >= obpos) {
    L.obp = obpos;
    return;
  }
  const uint8_t command = obbase[L.obp + 1];
  L.obp += 2;
  if (command == kCmdJustify && L.obp < obpos) L.justify = int16_t(obbase[L.obp]);
  if (command >= kCmdBackground && command <= kCmdBorder && L.obp < obpos) read_look(L, command);
  if (command == kCmdTab) tab(L);
  L.obp = std::min(L.obp + ob_command_args(command), obpos);
}

// The element behind a 0 byte that ended a run: a field record or a command escape.
void read_escape(Layout& L) {
  if (L.obp >= obpos) return;
  const uint8_t kind = obbase[L.obp];
  if (kind == kObField && L.obp + int32_t(sizeof(render_struct)) < obpos) read_field(L);
  if (kind == kObCommand) read_command(L);
}

// One pass: place text or the waiting field text, complete the line when it is full, ended or
// at the end of the stream, then read the field record or command behind the run.
void keep_mark(const Layout& L);
bool meet_last_walk(Layout& L, walk_resync& rs);

void layout_pass(Layout& L) {
  bool complete = false;
  bool at_zero = false;
  if (L.waiting_len != 0) {
    complete = place_leftover(L);
  } else {
    const RunEnd end = place_run(L);
    complete = end == RunEnd::Complete;
    at_zero = end == RunEnd::AtZero;
  }
  if (L.obp >= obpos - 1 && L.lb_c != 0) complete = true;
  if (complete) {
    complete_line(L);
    if (L.display == 0 && L.waiting_len == 0 && !at_zero && layout_keeps_walk) {
      walk_resync* rs = L.resync;
      if (!(rs != nullptr && rs->on && L.obp >= rs->from && meet_last_walk(L, *rs))) keep_mark(L);
    }
  }
  if (at_zero) read_escape(L);
}

// A measure made on the whole of a completed line whose width dx is known, followed by an ASCII
// run, cannot widen the room when dx and the run at the bound on a byte's width stay inside it:
// the width is the sum of the characters' advances rounded once (win.h), the line's advances sum
// to less than dx + 0.5 and each byte below 0x80 to less than the widest byte + 0.5, so the
// whole measures at most dx + 1 + the run's bytes (as many as the measure takes) times the bound.
// The measure's own width is then not needed: it would leave the room as it is.
bool line_and_run_fit(const Layout& L, const laid_measure& e, int dx) {
  const int from_run = std::min(e.run_len, std::max(kMeasureRoom - e.line_chars, 0));
  if (L.byte_bound == 0 || dx < 0 || e.run_at < 0) return false;
  if (int64_t(dx) + 1 + int64_t(from_run) * L.byte_bound > L.linelen_p - 10) return false;
  const uint8_t* run = obbase + e.run_at;
  return std::all_of(run, run + from_run, [](uint8_t c) { return c < 0x80; });
}

// Makes the sizing pass's measures that came before the line after `lines` lines was completed,
// from *next on, as the drawing pass's walk would make them in its own room: a width the sizing
// pass measured is taken, one it did not is measured from the line being built (its kept bytes
// at `line`: what lay in the line at a measure is the start of it) and the run, unless the line
// as completed (line_bytes bytes, dx wide; dx -1: none) is all of it and the run cannot make it
// reach the room's edge (line_and_run_fit).
void meet_laid_measures(Layout& L, size_t* next, int32_t lines, const uint8_t* line, int dx,
                        int line_bytes) {
  const std::vector<laid_measure>& m = laid.measures;
  for (; *next < m.size() && m[*next].lines <= lines; ++*next) {
    const laid_measure& e = m[*next];
    if (e.bound <= L.fitting) continue;
    if (L.byte_bound == 0 &&
        (laid.byte_bound != 0 || ++L.measured_outright > kMeasuresBeforeBound)) {
      // The sizing pass's, worked out in the same font, when it has one.
      L.byte_bound = laid.byte_bound != 0 ? laid.byte_bound : byte_bound(L.hdc);
      set_room(L, L.linelen_p);
      if (e.bound <= L.fitting) continue;
    }
    int w = e.width;
    if (w < 0) {
      if (e.lines == lines && e.line_bytes == line_bytes && line_and_run_fit(L, e, dx)) continue;
      char made[kLineBufBytes];
      if (e.line_bytes > 0) std::memcpy(made, line, size_t(e.line_bytes));
      const uint8_t* run = e.run_at >= 0 ? obbase + e.run_at : line + e.line_bytes;
      w = width_with_run(L.hdc, made, e.line_bytes, e.line_chars, run, e.run_len);
    }
    if (w > L.linelen_p - 10) {
      L.pw = int16_t(w + 10);
      set_room(L, w + 20);
    }
  }
}

// The drawing pass may draw the sizing pass's lines (laid_lines says when).
bool may_draw_laid_lines(const Layout& L) {
  const laid_lines& k = laid;
  return L.sized_ok && k.stream != 0 && k.stream == ob_serial && k.length == obpos &&
         k.sink == lsink && k.blank == L.blank && k.row == cychar;
}

// Draws the sizing pass's lines as the walk would: each completed line in the room as the
// measures before it leave it, and the border escapes between them where they came.
void draw_laid_lines(Layout& L) {
  const laid_lines& k = laid;
  const uint8_t* at = k.entries.get();
  size_t b = 0;
  size_t next = 0;
  const auto borders_until = [&](int32_t lines) {
    for (; b < k.borders.size() && k.borders[b].after <= lines; ++b) {
      const laid_border& e = k.borders[b];
      lsink->border(e.fit, e.style, e.look);
    }
  };
  for (int32_t i = 0; i < k.count; ++i) {
    borders_until(i);
    line_head h;
    std::memcpy(&h, at, sizeof h);
    at += sizeof h;
    meet_laid_measures(L, &next, i, at, h.dx, h.bytes);
    L.lb_c = h.chars;
    L.lb_len = h.bytes;
    const char* const line = reinterpret_cast<const char*>(at);  // drawn from where it is kept
    at += h.bytes;
    if (k.sink) {
      std::memcpy(L.lb_look, at, size_t(h.bytes) * sizeof(text_look));
      at += size_t(h.bytes) * sizeof(text_look);
    }
    L.justify = h.justify;
    ++L.ld;
    L.pw = int16_t(std::max<int>(L.pw, std::min<int>(h.dx + 3, L.linelen_p)));
    draw_line(L, line, line_offset(L.justify, h.dx, L.linelen_p));
  }
  borders_until(k.count);
  meet_laid_measures(L, &next, k.count, nullptr, -1, -1);  // the line left empty at the end
  if (k.field_read) follow_field_daylight(k.last_comma);
}

// --- Laying out again from the line an edit reaches ------------------------------------------
// A sizing pass keeps, at the start of its lines (the line before complete, no field text
// waiting), the walk's state and how far into the stream it had read. The next sizing pass of a
// stream that begins with the same bytes as far as a mark had read, under the same moment, zone,
// font, sink and starting room, takes the walk up at that mark: everything before it (the lines,
// measures, borders, fields) came out of those bytes alone. A mark from which the walk had
// reached the stream's last byte is not taken: the walk's end depends on the stream's length.

constexpr int32_t kBytesPerMark = 32;  // room for a mark every this many stream bytes is taken at once

// The walk's state as a mark holds it.
void note_walk(laid_mark& m, const Layout& L) {
  m.read_end = std::max(L.obp, L.zero_at + 1);
  m.obp = L.obp;
  m.zero_at = L.zero_at;
  m.ld = L.ld;
  m.pw = L.pw;
  m.justify = L.justify;
  m.linelen_p = L.linelen_p;
  m.fitting = L.fitting;
  m.byte_bound = L.byte_bound;
  m.measured_outright = L.measured_outright;
  m.look = L.look;
  m.used = laid.used;
  m.measures = laid.measures.size();
  m.borders = laid.borders.size();
  m.count = laid.count;
  m.fields = laid.fields;
  m.field_read = laid.field_read;
  m.last_comma = laid.last_comma;
}

// Kept as a line is completed by a line break or its length, with nothing left to read of the pass.
[[gnu::noinline]] void keep_mark(const Layout& L) {
  if (laid.marks.empty()) laid.marks.reserve(size_t(std::max(obpos, 0)) / kBytesPerMark + 1);
  note_walk(laid.marks.emplace_back(), L);
}

// How many bytes the stream shares from its start with the one the last sizing pass laid out.
int32_t same_stream_bytes() {
  constexpr size_t kBlock = 256;  // compared a block at a time, then byte by byte in the block
  const std::vector<uint8_t>& kept = laid.stream_bytes;
  if (obbase == nullptr) return 0;
  const size_t n = std::min(kept.size(), size_t(std::max(obpos, 0)));
  size_t i = 0;
  while (i + kBlock <= n && std::memcmp(kept.data() + i, obbase + i, kBlock) == 0) i += kBlock;
  while (i < n && kept[i] == obbase[i]) ++i;
  return int32_t(i);
}

// The last mark of the previous sizing pass this one may take its walk up at; -1 when none.
// same: the bytes the stream shares with the one that pass laid out.
// The last sizing pass may be taken up from: it walked the whole stream under the same moment,
// zone, font, sink and starting room.
bool last_walk_resumable(const Layout& L, time_value moment) {
  const laid_lines& k = laid;
  return k.whole && obbase != nullptr && k.moment == moment && k.zone == zone_serial &&
         k.timezone == yv::timezone && k.sink == lsink && k.blank == L.blank && k.row == cychar &&
         k.start_room == L.linelen_p;
}

int64_t resumable_mark(int32_t same) {
  const laid_lines& k = laid;
  for (int64_t i = int64_t(k.marks.size()) - 1; i >= 0; --i) {
    const laid_mark& m = k.marks[size_t(i)];
    // Away from both streams' ends: no step before the mark met either.
    if (m.read_end <= same && m.read_end < int32_t(k.stream_bytes.size()) - 1 && m.obp < obpos - 1)
      return i;
  }
  return -1;
}

// Takes the walk up at the mark: the state then, what was kept then, and what the walk before it
// handed on (the sink's borders, the zone's daylight flag as the last field set it).
void take_up_mark(Layout& L, size_t i) {
  const laid_mark m = laid.marks[i];
  L.obp = m.obp;
  L.zero_at = m.zero_at;
  L.ld = m.ld;
  L.pw = m.pw;
  L.justify = m.justify;
  L.linelen_p = m.linelen_p;
  L.fitting = m.fitting;
  L.byte_bound = m.byte_bound;
  L.measured_outright = m.measured_outright;
  L.look = m.look;
  laid.used = m.used;
  laid.measures.resize(m.measures);
  laid.borders.resize(m.borders);
  laid.count = m.count;
  laid.fields = m.fields;
  laid.field_read = m.field_read;
  laid.last_comma = m.last_comma;
  laid.marks.resize(i + 1);
  if (lsink)
    for (const laid_border& e : laid.borders) lsink->border(e.fit, e.style, e.look);
  if (m.field_read) follow_field_daylight(m.last_comma);
}

// --- Meeting the last sizing pass again behind an edit -------------------------------------------
// Behind the bytes an edit changed the stream reads as the last one did, shifted by the edit's
// difference in length. What the walk does from a mark on depends only on the stream from there
// and its state there (it never reads back), so once the walk completes a line at the place of
// one of the last pass's marks, shifted, in the state that mark holds, the rest of the lines,
// measures and borders are that pass's from the mark on, shifted, and the walk ends as it ended.
// The widest line so far only ever grows: from a place where it is at least as wide as the last
// pass had it there, it ends as the wider of the two ends.

// How many bytes the stream shares at its end with the one the last sizing pass laid out, short
// of the `same` bytes it shares from its start.
int32_t same_stream_end_bytes(int32_t same) {
  constexpr size_t kBlock = 256;  // compared a block at a time, then byte by byte in the block
  const std::vector<uint8_t>& kept = laid.stream_bytes;
  const size_t n = std::min(kept.size(), size_t(std::max(obpos, 0))) - size_t(same);
  const uint8_t* a = kept.data() + kept.size();
  const uint8_t* b = obbase + obpos;
  size_t i = 0;
  while (i + kBlock <= n && std::memcmp(a - i - kBlock, b - i - kBlock, kBlock) == 0) i += kBlock;
  while (i < n && a[-1 - int64_t(i)] == b[-1 - int64_t(i)]) ++i;
  return int32_t(i);
}

// Readies the meeting: the last pass's marks behind the edit, and what it kept from the first of
// them on, put aside. `from_mark` is the mark the walk is taken up at, -1 when it starts anew.
walk_resync begin_walk_resync(int64_t from_mark, int32_t same) {
  walk_resync rs;
  laid_lines& k = laid;
  k.later.clear();
  const int32_t old_len = int32_t(k.stream_bytes.size());
  const int32_t tail = same_stream_end_bytes(same);
  const int32_t old_from = old_len - tail;
  size_t first = size_t(from_mark + 1);
  while (first < k.marks.size() && k.marks[first].obp < old_from) ++first;
  if (first >= k.marks.size()) return rs;
  k.later.assign(k.marks.begin() + int64_t(first), k.marks.end());
  const laid_mark& f = k.later.front();
  k.later_entries.assign(k.entries.get() + f.used, k.entries.get() + k.used);
  k.later_measures.assign(k.measures.begin() + int64_t(f.measures), k.measures.end());
  k.later_borders.assign(k.borders.begin() + int64_t(f.borders), k.borders.end());
  rs.on = true;
  rs.from = obpos - tail;
  rs.shift = obpos - old_len;
  return rs;
}

// The walk's state is the one the mark holds, shifted, its widest line at least as wide.
bool walk_state_is(const Layout& L, const laid_mark& m, int32_t shift) {
  const bool stale = L.zero_at < L.obp;  // no 0 byte found ahead yet
  return L.justify == m.justify && L.linelen_p == m.linelen_p && L.fitting == m.fitting &&
         L.byte_bound == m.byte_bound && L.measured_outright == m.measured_outright &&
         std::memcmp(&L.look, &m.look, sizeof m.look) == 0 && L.pw >= m.pw &&
         stale == (m.zero_at < m.obp) && (stale || L.zero_at - shift == m.zero_at);
}

// At a line the walk has just completed behind the edit, with nothing waiting: when the walk
// meets the last pass there, takes the rest of that pass and ends the walk as it ended; true then.
[[gnu::noinline]] bool meet_last_walk(Layout& L, walk_resync& rs) {
  laid_lines& k = laid;
  const int32_t old_obp = L.obp - rs.shift;
  while (rs.next < k.later.size() && k.later[rs.next].obp < old_obp) ++rs.next;
  if (rs.next >= k.later.size()) {
    rs.on = false;
    return false;
  }
  const laid_mark& m = k.later[rs.next];
  // Two marks at one place would leave the lines between them unknown: not met there.
  if (m.obp != old_obp || (rs.next + 1 < k.later.size() && k.later[rs.next + 1].obp == m.obp) ||
      !walk_state_is(L, m, rs.shift))
    return false;
  const laid_mark& first = k.later.front();
  const laid_mark& e = k.end;
  rs.met_at = L.obp;
  const int32_t lines = L.ld - m.ld;
  const int32_t count = k.count - m.count;
  const int64_t used = int64_t(k.used) - int64_t(m.used);
  const int64_t measures = int64_t(k.measures.size()) - int64_t(m.measures);
  const int64_t borders = int64_t(k.borders.size()) - int64_t(m.borders);
  const int32_t fields = k.fields - m.fields;
  // The marks from this one on, shifted; what a mark took from before this place is this pass's.
  for (size_t q = rs.next; q < k.later.size(); ++q) {
    laid_mark& x = k.marks.emplace_back(k.later[q]);
    x.read_end += rs.shift;
    x.obp += rs.shift;
    x.zero_at += rs.shift;
    x.ld += lines;
    x.pw = std::max(L.pw, x.pw);
    x.used = size_t(int64_t(x.used) + used);
    x.measures = size_t(int64_t(x.measures) + measures);
    x.borders = size_t(int64_t(x.borders) + borders);
    x.count += count;
    if (x.fields == m.fields) {
      x.field_read = k.field_read;
      x.last_comma = k.last_comma;
    }
    x.fields += fields;
  }
  const size_t rest = e.used - m.used;
  make_line_room(k, k.used + rest);
  if (rest > 0) std::memcpy(k.entries.get() + k.used, k.later_entries.data() + (m.used - first.used), rest);
  k.used += rest;
  k.count += e.count - m.count;
  for (size_t q = m.measures - first.measures; q < k.later_measures.size(); ++q) {
    laid_measure& x = k.measures.emplace_back(k.later_measures[q]);
    x.lines += lines;
    if (x.run_at >= 0) x.run_at += rs.shift;
  }
  for (size_t q = m.borders - first.borders; q < k.later_borders.size(); ++q) {
    laid_border& x = k.borders.emplace_back(k.later_borders[q]);
    x.after += lines;
    if (lsink) lsink->border(x.fit, x.style, x.look);
  }
  if (e.fields != m.fields) {
    k.field_read = true;
    k.last_comma = e.last_comma;
    follow_field_daylight(e.last_comma);
  }
  k.fields += e.fields - m.fields;
  L.obp = e.obp + rs.shift;
  L.zero_at = e.zero_at + rs.shift;
  L.ld = e.ld + lines;
  L.pw = std::max(L.pw, e.pw);
  L.justify = e.justify;
  L.linelen_p = e.linelen_p;
  L.fitting = e.fitting;
  L.byte_bound = e.byte_bound;
  L.measured_outright = e.measured_outright;
  L.look = e.look;
  rs.on = false;
  return true;
}

// The rows above the first line and below the last (and row 2 of an empty text) are blanked,
// whatever display is, when their width in blanks is drawable.
// A sink shows the lines on a screen of its own: there is no pane to blank.
void draw_blank_rows(const Layout& L, int16_t pixwide_at_start) {
  if (lsink) return;
  const int n = pixwide_at_start / L.blank;
  if (n <= 0 || n >= kMaxBlankRow) return;
  char blanks[kMaxBlankRow];
  std::memset(blanks, ' ', sizeof blanks);
  TextOut(L.hdc, 0, 0, blanks, n);
  TextOut(L.hdc, 0, (L.ld + 1) * cychar, blanks, n);
  if (L.ld == 0) TextOut(L.hdc, 0, 2 * cychar, blanks, n);
  forget_row(0);
  forget_row(L.ld + 1);
  if (L.ld == 0) forget_row(2);
}

// The pane's outer size for the lines laid out, frame included; the panes are placed to fit it
// where a placement is set (the editor's), and stay where they are otherwise.
void move_panes() {
  RECT client{}, outer{};
  GetClientRect(hW, &client);
  GetWindowRect(hW, &outer);
  const int ow = outer.right - outer.left, oh = outer.bottom - outer.top;
  const int16_t xwide = int16_t(ow - client.right + pixwide + 10);
  ywide = int32_t(std::min<int64_t>((int64_t(linesdeep) + 2) * cychar + oh - client.bottom, kMaxPaneHeight));
  if (place_panes) place_panes(xwide);
  resizerend = 0;
}

}  // namespace

void render_ob(int16_t display) {
  clock_hold();  // every field of the call shows the same moment
  ++layout_calls;
  Layout L;
  L.display = display;
  const clock_reading now = wall_clock();
  L.same_moment = std::memcmp(&now, &sized_texts.reading, sizeof now) == 0;
  if (display == 0) {
    sized_texts.hold = clock_hold_serial;
    sized_texts.reading = now;
    sized_texts.timezone = yv::timezone;
  }
  // The hold, the moment and the zone stay as they are for the whole call: render_ob holds the
  // clock, and no field changes the zone.
  L.sized_ok = display == 1 && L.same_moment && sized_texts.hold == clock_hold_serial &&
               sized_texts.timezone == yv::timezone;
  L.hdc = GetDC(hW);
  L.blank = blank_width(L.hdc);
  if (display == 1 && !lsink) {
    L.rows_kept = KeepsDrawing(hW) != FALSE;
    if (!L.rows_kept) drawn_rows.clear();  // what it shows now is not kept for a next pass
  }
  std::memset(L.ds, ' ', sizeof L.ds);
  TEXTMETRIC tm{};
  GetTextMetrics(L.hdc, &tm);
  cychar = int16_t(tm.tmHeight + tm.tmExternalLeading);
  RECT rc{};
  GetClientRect(hW, &rc);
  set_room(L, pixwide != 0 ? pixwide : rc.right - 10);
  const int16_t pixwide_at_start = pixwide;

  const time_value moment = clock_now();
  const int start_room = L.linelen_p;
  int64_t resume = -1;
  int32_t same = 0;
  walk_resync rs;
  if (display == 0) {
    if (layout_keeps_walk && last_walk_resumable(L, moment)) {
      same = same_stream_bytes();
      resume = resumable_mark(same);
      rs = begin_walk_resync(resume, same);
      L.resync = &rs;
    } else if (layout_keeps_walk) {
      same = same_stream_bytes();
    }
    laid.stream = 0;
    if (resume < 0) {
      laid.count = 0;
      laid.used = 0;
      laid.field_read = false;
      laid.fields = 0;
      laid.borders.clear();
      laid.measures.clear();
      laid.marks.clear();
    }
    laid.whole = false;
  }
  if (display == 1 && may_draw_laid_lines(L)) {
    draw_laid_lines(L);
  } else if (obbase) {
    if (resume >= 0) {
      take_up_mark(L, size_t(resume));
    } else {
      while (L.obp < obpos && obbase[L.obp] == kLineBreak) ++L.obp;
    }
    // Every pass moves the read position, places the waiting field text, or completes a line
    // that holds text placed since the last one, so the walk ends with the stream: at most
    // three passes go by without the read position moving. The cap states that bound (so it is
    // never reached, and a walk taken up at a mark counts its passes from there).
    const int64_t pass_cap = kPassesPerByte * (int64_t(obpos) + 1);
    const int32_t walk_from = L.obp;
    for (int64_t pass = 0; L.obp < obpos && pass < pass_cap; ++pass) layout_pass(L);
    if (display == 0) {
      laid.whole = L.obp >= obpos && L.lb_len == 0;
      laid.walked = (rs.met_at >= 0 ? rs.met_at : L.obp) - walk_from;
      note_walk(laid.end, L);
    }
  }

  if (display == 0) {
    laid.length = obpos;
    laid.sink = lsink;
    laid.blank = L.blank;
    laid.row = cychar;
    // What the last line held had it not been completed; no walk leaves one but a walk cut
    // off by its cap, whose measures after it could not be made again.
    laid.stream = L.lb_len == 0 ? ob_serial : 0;
    laid.byte_bound = L.byte_bound;
    laid.moment = moment;
    laid.zone = zone_serial;
    laid.timezone = yv::timezone;
    laid.start_room = start_room;
    // The copy of the stream is brought up to date from the first byte that differs.
    std::vector<uint8_t>& kept = laid.stream_bytes;
    const size_t n = obbase != nullptr && layout_keeps_walk ? size_t(std::max(obpos, 0)) : 0;
    const size_t shared = std::min(n, kept.size());  // both hold this many; same of them alike
    kept.resize(shared);
    if (shared > size_t(same)) std::memcpy(kept.data() + same, obbase + same, shared - size_t(same));
    kept.insert(kept.end(), obbase + shared, obbase + n);
  }
  draw_blank_rows(L, pixwide_at_start);
  const int tw = text_width(L.hdc, TitleCapt, int(strnlen(TitleCapt, kTitleCaptSize - 1))) + 20;
  ReleaseDC(hW, L.hdc);

  if (L.ld > linesdeep) linesdeep = L.ld, resizerend = 1;
  if (L.pw > pixwide) pixwide = int16_t(L.pw + 20), resizerend = 1;
  if (pixwide < tw) pixwide = int16_t(tw), resizerend = 1;
  if (resizerend == 1) move_panes();
  clock_release();
}

void layout_new_text() {
  linesdeep = 0;
  pixwide = 0;
}

void compile_in_settled_room() {
  const int16_t room = pixwide;
  const int32_t deep = linesdeep;
  parse_file();
  pixwide = room;
  linesdeep = deep;
}

void layout_forget_drawn() { drawn_rows.clear(); }

void layout_reset() {
  drawn_rows.clear();
  pixwide = 0;
  linesdeep = 0;
  cychar = 0;
  ywide = 0;
  resizerend = 0;
  sized_texts = sized_field_texts{};
  laid.stream = 0;
  laid.whole = false;
}
