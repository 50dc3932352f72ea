// The preview layout: walks the ob stream, evaluates every field, breaks the text into justified
// lines of at most 100 characters, draws them into the preview pane and sizes it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "dates/local_time.h"

constexpr int kLineLen = 100;      // most characters in a line
constexpr int kLineBufSize = 300;  // lb: the line being built, and the drawn string, in characters
constexpr int kLineBufBytes = kLineBufSize * 4;  // the same in bytes: a character takes up to four
// The tallest pane the layout asks for: as tall as a window can be made on the desktop (Qt's
// limit), enough for a million lines. A longer text is laid out whole all the same.
constexpr int32_t kMaxPaneHeight = 16777215;
constexpr int kLeftoverSize = 120; // leftover: the text of the last field record
constexpr int kTabStop = 5;        // tab stops every 5 characters
constexpr int kFieldBufSize = 300; // the buffer render_data writes a field's text into
constexpr int kMaxBlankRow = 250;  // blank rows of this many blanks or more are not drawn
constexpr int kTextX = 5;          // left edge of every drawn line
constexpr int kBlankFallback = 4;  // width taken for a blank that measures 0 pixels
constexpr int kTitleCaptSize = 600; // TitleCapt: a title of 149 characters of up to 4 bytes each

// --- Sizing state, kept between calls ----------------------------------------------------
extern int16_t pixwide;     // width the lines are laid out in; 0: not measured since the parse
// The pane's height and the lines are counted in 32 bits: a text of a few thousand lines, well
// within what the display reads, is taller than 32,767 pixels.
extern int32_t linesdeep;   // most lines laid out since the parse
extern int16_t cychar;      // height of one row in pixels
extern int32_t ywide;       // full height of the preview pane, frame included
extern int16_t resizerend;  // 1: move and resize the panes at the end of the next call
extern char TitleCapt[kTitleCaptSize];  // the text's title, without quotes: the pane is that wide
extern void (*place_panes)(int16_t xwide);  // places the panes, this one xwide by ywide (editor)

// The colours and blink in force at a character: what the command escapes before it in the stream
// set. The preview draws every character in the pane's own colours; the full-screen display
// shows these.
struct text_look {
  uint8_t bg;     // background colour 0..7 of the PC text-mode palette
  uint8_t fg;     // foreground colour 0..15
  uint8_t blink;  // 1: the text blinks
};
constexpr text_look kDefaultLook{0, 15, 0};  // white on black, steady, until the stream says otherwise

// A program that shows the laid-out lines itself sets lsink to these; the layout then hands every
// completed line out through them instead of drawing it into the pane (it still measures in the
// pane's font, so the lines break and justify as the preview's do). Without a sink it draws.
struct layout_sink {
  // One run of a drawn line: n bytes of text (whole characters) sharing one look, starting col
  // characters from the left of the room (the justification blanks included). row counts the
  // drawn lines from 1.
  void (*run)(int32_t row, int col, const char* text, int n, text_look look);
  // A border escape met in the walk, with the look in force before it; the last one counts.
  void (*border)(uint8_t fit, uint8_t style, text_look look);
};
extern const layout_sink* lsink;  // where completed lines go; null: drawn into the preview pane
// A program that prints the preview's lines as text (yorvane-render) sets this: without a sink,
// the drawing pass then hands it each completed line instead of drawing it into the pane: its row
// (from 1), the blanks the pane draws in front of it (the justification's and the one every line
// begins with) and its text, cut as the pane cuts it. The blanks the pane draws behind the text
// are neither measured nor drawn.
extern void (*line_printer)(int32_t row, int lead, const char* text, int bytes);

// The moment of the last sizing pass: the hold of the clock, the reading and the zone it worked
// its field texts out in (a reading fixed anew inside the hold counts as another moment). A tick
// that parses sizes and then draws the same stream at the same moment, whose field texts are
// then the same, so the drawing pass draws the sizing pass's lines (laid_lines).
struct sized_field_texts {
  uint32_t hold = 0;       // clock_hold_serial of the sizing pass; 0: none yet
  clock_reading reading{}; // the wall-clock reading then
  int32_t timezone = 0;    // the zone's offset then
};
extern sized_field_texts sized_texts;

// A border escape met by the last sizing pass: after how many of its lines, and what it handed
// the sink.
struct laid_border {
  int32_t after = 0;
  uint8_t fit = 0;
  uint8_t style = 0;
  text_look look = kDefaultLook;
};

// A measure of the last sizing pass: after how many lines it came, the bound it compared with
// the room (bytes of the line and the run), the width it measured (-1: it measured none), and
// what it would measure: the line's first line_bytes bytes (line_chars characters) and the run,
// run_len bytes from run_at in the stream, or the field text placed behind them when -1.
struct laid_measure {
  int32_t lines = 0;
  int32_t bound = 0;
  int32_t width = -1;
  int32_t run_at = 0;
  int32_t run_len = 0;
  int16_t line_bytes = 0;
  int16_t line_chars = 0;
};

// The walk of the last sizing pass as it completed one of its lines by a line break or its
// length, with no field text waiting and nothing more to read in that pass: its state, how far into the stream it had read, and how much of laid_lines
// it had kept (layout.cpp lays out again from here).
struct laid_mark {
  int32_t read_end;  // the walk had read no byte at or beyond this
  int32_t obp, zero_at, ld;
  int16_t pw, justify, linelen_p;
  int fitting, byte_bound, measured_outright;
  text_look look;
  size_t used, measures, borders;  // laid's entry bytes, measures and borders then
  int32_t count;                   // laid's lines then
  int32_t fields;                  // fields read by then
  bool field_read;
  int16_t last_comma;
};

// The lines the last sizing pass completed, in order, with what their drawing depends on. Line
// breaks follow the characters, not the widths, and the widths the sizing pass measured are what
// the drawing pass would measure again; so when the drawing pass of the same hold comes
// (sized_texts says the moment and the zone are the same) on the same stream, in the same font
// and with the same sink, it draws these lines instead of walking the stream again, its room
// widened by the kept measures as its own walk would widen it.
struct laid_lines {
  uint32_t stream = 0;     // ob_serial of the stream laid out; 0: no lines kept
  int32_t length = 0;      // obpos then
  const layout_sink* sink = nullptr;  // lsink then: with a sink every byte's look is kept too
  int blank = 0;           // the blank's width then
  int16_t row = 0;         // cychar then
  int byte_bound = 0;      // the pass's bound on the width of a byte; 0: it worked none out
  int32_t count = 0;       // lines kept
  bool field_read = false; // a field was read: the zone's daylight flag follows the last one
  int16_t last_comma = 0;  // that field's comma member
  // One entry a line, one after another: its width, characters, bytes and justification, its
  // bytes and (with a sink) their looks. The first `used` of the block's `room_bytes` are the
  // entries; the block keeps its size from one pass to the next.
  std::unique_ptr<uint8_t[]> entries;
  size_t room_bytes = 0;
  size_t used = 0;
  std::vector<laid_border> borders;
  std::vector<laid_measure> measures;  // every measure of the pass, in order
  // For the next sizing pass, which lays out again only from the line an edit reaches: the
  // stream the pass laid out, what it laid it out under, and the walk's state at the start of
  // its lines.
  std::vector<uint8_t> stream_bytes;
  time_value moment = 0;     // clock_now() then
  uint32_t zone = 0;         // zone_serial then
  int32_t timezone = 0;      // the zone's offset then
  int start_room = 0;        // the room the pass started in
  bool whole = false;        // the pass walked the whole stream: its marks may be taken up
  std::vector<laid_mark> marks;
  int32_t fields = 0;        // fields the pass read
  int32_t walked = 0;        // stream bytes the pass walked itself; the rest it took up
  laid_mark end{};           // the walk's state as it ended
  // For the pass under way: the last pass's marks behind the edit, and what that pass kept from
  // the first of them on (its entries, measures and borders), put aside before this pass writes
  // over them.
  std::vector<laid_mark> later;
  std::vector<uint8_t> later_entries;
  std::vector<laid_measure> later_measures;
  std::vector<laid_border> later_borders;
};
extern laid_lines laid;
// false: the program lays its text out once (yorvane-render), so a sizing pass keeps nothing for
// a next one to take its walk up from (laid_lines' stream copy and marks).
extern bool layout_keeps_walk;

// display 0 lays out and sizes only; 1 also draws (or hands the lines to the sink).
void render_ob(int16_t display);

// A new text: the sizing starts again from nothing (pixwide, linesdeep).
void layout_new_text();

// The same text compiled again at the present second, so that conditions and dates without a
// year follow the clock as a fresh compile would; the sizing its lines have settled in is kept,
// since the text is the same, so that what shows it does not shrink and grow back.
void compile_in_settled_room();

// The pane was painted whole (erased first) or drawn by another: the next drawing pass draws
// every line again. On a pane that keeps what is drawn on it (KeepsDrawing) a drawing pass
// otherwise leaves the rows that would show what they show.
void layout_forget_drawn();

// Resets the sizing state. For tests.
void layout_reset();
