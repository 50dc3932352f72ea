// The ob stream: the compiled data text, one growable byte block of text bytes, command escapes
// (0, 254, command, arguments) and field records (0, 255, forty bytes), ended by one 0 byte.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

// A field record: ten 32-bit members, the same layout in the stream and in memory.
struct render_struct {
  int32_t per1;        // time value of the field's last date
  int32_t per2;        // time value of the date before it, or 0
  int32_t pya1;        // year shift of per1
  int32_t pya2;        // year shift of per2
  int32_t operation;   // operation code 0..17, plus 128 for "PLUS"
  int32_t whatshow;    // unit code 0..7
  int32_t format;      // format bit set
  float multiplier;    // operand of the arithmetic
  int32_t mult;        // arithmetic code 0..4
  int32_t comma;       // bit 0 commas, bit 1 daylight saving
};
static_assert(sizeof(render_struct) == 40, "a field record is forty bytes");

constexpr int32_t kObGrain = 8092;      // blocks come in whole multiples of this
constexpr int32_t kObStep = 1024;       // the logical capacity grows by this
constexpr int32_t kObInitialAlloc = 1024;
constexpr int32_t kObLimit = 64511;     // most bytes a stream holds (its block stays below 64 KB)
constexpr int32_t kObMaxBlock = 64736;  // largest block the growth rule yields below 64 KB

// Escape bytes and command numbers.
constexpr uint8_t kObCommand = 254;
constexpr uint8_t kObField = 255;
constexpr uint8_t kCmdJustify = 1;
constexpr uint8_t kCmdBackground = 2;
constexpr uint8_t kCmdForeground = 3;
constexpr uint8_t kCmdBlink = 4;
constexpr uint8_t kCmdBorder = 5;
constexpr uint8_t kCmdTab = 9;

// --- State -------------------------------------------------------------------------------
extern uint8_t* obbase;   // the block
extern int32_t obpos;     // bytes written since the last rewind: length and next position
extern int32_t oballoc;   // logical capacity, a multiple of 1024
extern int32_t obsaved;   // stream position recorded at the field-code marker
extern bool obcut;        // bytes were dropped at the limit since the last rewind: the text is cut
// Moves on whenever the writers below may have changed the stream's bytes (every append, the
// rewind, the end, the block taken or let go): a reader that kept something worked out from the
// stream knows by it whether the stream is still the one it read.
extern uint32_t ob_serial;

// The call that resizes the block, std::realloc; tests put a failing one in its place.
using ob_resize_fn = void* (*)(void* block, size_t size);
extern ob_resize_fn ob_resize;

// Size of the block for a logical capacity: (alloc / 8092 + 1) * 8092.
int32_t ob_block_size(int32_t alloc);

// Creates the block (8092 bytes, oballoc 1024); false when it cannot be obtained.
bool ob_create();
// Releases the block.
void ob_release();

// Appends one byte / one 32-bit value (least significant byte first). When the append would
// pass the limit or the block cannot grow, the bytes are dropped. A command escape or field
// record (begun by a 0 byte) is kept whole or dropped whole, so the stream stays readable; one
// byte under the limit is always kept free for the end marker.
void putob(int c);
void putlob(int32_t l);
// Appends n text bytes (none of them 0): the same bytes, kept or dropped the same way, as a
// putob for each.
void putob_text(const uint8_t* bytes, int32_t n);
// Where text bytes may be written straight into the block: at the end of the stream, outside an
// element, below the present capacity and the limit. Gives that place and sets *room to the
// bytes that fit there, or gives null (and room 0). A writer that stores k <= *room text bytes
// (none of them 0) there and then calls ob_text_written(k) leaves the stream as putob_text of
// those bytes would; bytes it stores beyond the k are not part of the stream.
uint8_t* ob_text_space(int32_t* room);
inline void ob_text_written(int32_t k) {
  obpos += k;
  ++ob_serial;
}
// Appends one field record, 0, 255 and the ten values in their order: the same bytes, kept or
// dropped the same way, as putob(0), putob(255) and a putlob for each value.
void putrecord(const render_struct& r);
// Appends one command escape, 0, 254, the command and its arguments (n of them, as many as
// the command takes): the same bytes, kept or dropped the same way, as a putob for each.
void putcommand(uint8_t command, const uint8_t* args, int n);
// Appends n bytes that are whole elements and text as a writer appended them before (a record,
// escapes, text): the same bytes, kept or dropped the same way, as a putob for each.
void ob_put_bytes(const uint8_t* bytes, int32_t n);
// Reads the forty bytes of a field record's values (what follows its 0 and 255) back into a
// record, least significant byte first as putlob wrote them. Inline: the layout reads every
// record of the stream twice a tick, and a caller that needs one member loads only that one.
inline render_struct ob_read_record(const uint8_t* values) {
  render_struct r;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&r, values, sizeof r);  // the stream's own byte order: the bytes are the members
  } else {
    int32_t v[sizeof r / 4];
    for (int32_t& x : v) {
      x = static_cast<int32_t>(uint32_t(values[0]) | uint32_t(values[1]) << 8 |
                               uint32_t(values[2]) << 16 | uint32_t(values[3]) << 24);
      values += 4;
    }
    std::memcpy(&r, v, sizeof r);
  }
  return r;
}

// The stream has been cut at its limit and has no byte left below it: nothing appended from now
// on can change it. The scanner stops reading the data text there.
bool ob_cut_full();

// Rewinds the stream to position 0 for a new parse; the block keeps its size.
void ob_rewind();

// Takes the stream up at pos (at most obpos was since the last rewind), where an element ended:
// the block's bytes before it are kept as they are, for a parse that compiles again from a point
// of the text whose stream it wrote there before.
void ob_resume_at(int32_t pos);

// Ends the stream with its end marker, taking back an element left half-written. Always
// succeeds: the limit keeps room for it.
void ob_end();

// Number of argument bytes that follow a command byte. Inline: the layout asks it for every
// command escape it walks over.
constexpr int ob_command_args(uint8_t command) {
  switch (command) {
    case kCmdJustify:
    case kCmdBackground:
    case kCmdForeground:
    case kCmdBlink:
      return 1;
    case kCmdBorder:
      return 2;
    default:
      return 0;
  }
}

// Length of the element at position p by the reading rules: 1 for a text byte or the end
// marker, 42 for a field record, 3 plus the arguments for a command escape. 0 when p is
// outside the stream or no whole element starts there.
int32_t ob_element_size(int32_t p);
