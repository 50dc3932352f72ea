// The ob stream: the growable block that holds the compiled data text, and the writers that
// keep it readable element by element, within its limit, whatever fails.
#include "markup/ob_stream.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

uint8_t* obbase = nullptr;
int32_t obpos = 0;
int32_t oballoc = 0;
int32_t obsaved = 0;
bool obcut = false;
uint32_t ob_serial = 0;
ob_resize_fn ob_resize = std::realloc;

// The largest logical capacity the limit ever asks for maps onto the largest block below 64 KB.
static_assert((kObLimit + 1) % kObStep == 0, "the limit sits just below a capacity step");
static_assert((kObLimit + 1) / kObGrain * kObGrain + kObGrain == kObMaxBlock,
              "the largest capacity needs the largest block");
static_assert(kObMaxBlock < 65536, "stream positions stay 16-bit");

namespace {

constexpr int kRecordPayload = 40;  // ten 32-bit values behind 0, 255

// Where the writer stands in the element grammar. Bytes that open an escape or a record are
// tracked so that an element that cannot be stored whole is taken back whole: a reader walking
// the stream must never meet a record or escape cut short.
enum class Phase { Text, AfterZero, CommandByte, Payload };

struct ElementState {
  Phase phase = Phase::Text;
  int32_t start = 0;     // position of the element's 0 byte
  int32_t next = 0;      // where the element's next byte goes; obpos must still be there
  int left = 0;          // payload bytes still to come
  bool dropping = false; // the element did not fit: its remaining bytes are dropped
};

ElementState el;

// Grows the logical capacity by one step, the block with it when the rule asks; false when the
// block cannot grow, leaving block and capacity as they were.
bool grow_one_step() {
  const int32_t grown = oballoc + kObStep;
  const int32_t size = ob_block_size(grown);
  if (size != ob_block_size(oballoc)) {
    void* block = ob_resize(obbase, static_cast<size_t>(size));
    if (block == nullptr) return false;
    obbase = static_cast<uint8_t*>(block);
  }
  oballoc = grown;
  return true;
}

// Grows the block by the rule when n more bytes are to be stored, and says whether they fit.
// One byte under the limit stays free for the end marker, so ob_end can always close the
// stream. A failed resize leaves block, capacity and stream as they were.
bool ob_room(int32_t n) {
  if (obbase == nullptr || obpos < 0) return false;
  if (obpos + n > kObLimit - 1) {
    obcut = true;
    return false;
  }
  if (obpos + n < oballoc) return true;
  if (obpos + n >= oballoc + kObStep) return false;  // obpos was set past the capacity by hand
  return grow_one_step();
}

bool store_byte(uint8_t b) {
  if (!ob_room(1)) return false;
  obbase[obpos++] = b;
  return true;
}

// One byte of an open element: stored, or the element is taken back to its start.
void element_byte(uint8_t b) {
  if (el.dropping) return;
  if (store_byte(b)) {
    el.next = obpos;
    return;
  }
  obpos = el.start;
  el.dropping = true;
}

void begin_element() {
  el = ElementState{Phase::AfterZero, obpos, obpos, 0, false};
  element_byte(0);
}

void close_element() { el.phase = Phase::Text; }

// The element being written is still at the end of the stream (nobody rewound it meanwhile).
bool element_open() {
  if (el.phase == Phase::Text) return false;
  const int32_t expected = el.dropping ? el.start : el.next;
  if (obpos == expected) return true;
  close_element();
  return false;
}

// Four payload bytes that fit the present capacity go in at once, as a record's values mostly
// do. Anything else (growth, the limit, a value across the record's end) goes byte by byte, so
// that growth and failure happen exactly as for single bytes.
bool put_payload_value(uint32_t u) {
  if (el.phase != Phase::Payload || el.dropping || el.left < 4) return false;
  if (obbase == nullptr || obpos < 0 || obpos + 4 >= oballoc || obpos + 4 > kObLimit - 1)
    return false;
  uint8_t* at = obbase + obpos;  // little-endian, as every value of the stream
  at[0] = static_cast<uint8_t>(u);
  at[1] = static_cast<uint8_t>(u >> 8);
  at[2] = static_cast<uint8_t>(u >> 16);
  at[3] = static_cast<uint8_t>(u >> 24);
  obpos += 4;
  el.next = obpos;
  el.left -= 4;
  if (el.left == 0) el.phase = Phase::Text;
  return true;
}

// The stream has no byte left below its limit and no element is open: every byte appended now is
// dropped at once (no growth is even tried), and an element begun now is taken back whole. A text
// that compiles past the limit appends the rest of itself this way, so it is answered at once.
bool stream_full() {
  const bool full = !element_open() && obbase != nullptr && obpos >= 0 && obpos + 1 > kObLimit - 1;
  if (full) obcut = true;  // every caller drops what it was given
  return full;
}

// What dropping a whole element byte by byte leaves: the stream as it was, no element open.
void drop_element() { el = ElementState{Phase::Text, obpos, obpos, 0, true}; }

}  // namespace

bool ob_cut_full() { return obcut && stream_full(); }

int32_t ob_block_size(int32_t alloc) { return (alloc / kObGrain + 1) * kObGrain; }

bool ob_create() {
  ++ob_serial;
  ob_release();
  obbase = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(ob_block_size(kObInitialAlloc))));
  if (obbase == nullptr) return false;
  oballoc = kObInitialAlloc;
  return true;
}

void ob_release() {
  ++ob_serial;
  std::free(obbase);
  obbase = nullptr;
  obpos = 0;
  oballoc = 0;
  close_element();
}

void ob_rewind() {
  ++ob_serial;
  obpos = 0;
  obcut = false;
  close_element();
}

void putob(int c) {
  ++ob_serial;
  const uint8_t b = static_cast<uint8_t>(c);
  if (element_open()) {
    switch (el.phase) {
      case Phase::AfterZero:
        if (b == kObCommand) {
          el.phase = Phase::CommandByte;
          element_byte(b);
          return;
        }
        if (b == kObField) {
          el.phase = Phase::Payload;
          el.left = kRecordPayload;
          element_byte(b);
          return;
        }
        // A lone 0 (an end marker written by hand): the element is complete; b starts anew.
        close_element();
        break;
      case Phase::CommandByte:
        el.left = ob_command_args(b);
        el.phase = el.left > 0 ? Phase::Payload : Phase::Text;
        element_byte(b);
        return;
      case Phase::Payload:
        if (--el.left == 0) el.phase = Phase::Text;
        element_byte(b);
        return;
      case Phase::Text:
        break;
    }
  }
  if (b == 0) {
    begin_element();
    return;
  }
  store_byte(b);
}

uint8_t* ob_text_space(int32_t* room) {
  *room = 0;
  if (element_open() || obbase == nullptr || obpos < 0) return nullptr;
  const int32_t left = std::min(oballoc - 1, kObLimit - 1) - obpos;
  if (left <= 0) return nullptr;
  *room = left;
  return obbase + obpos;
}

void putob_text(const uint8_t* bytes, int32_t n) {
  // What fits the present capacity outside an element is copied at once, as a line of text
  // mostly does; the byte that needs growth or meets the limit goes through putob.
  while (n > 0) {  // ends: every pass stores or drops at least one byte
    int32_t room;
    if (uint8_t* at = ob_text_space(&room)) {
      const int32_t k = std::min(n, room);
      std::memcpy(at, bytes, static_cast<size_t>(k));
      ob_text_written(k);
      bytes += k;
      n -= k;
      continue;
    }
    if (stream_full()) return;
    putob(*bytes++);
    --n;
  }
}

void putlob(int32_t l) {
  ++ob_serial;
  const uint32_t u = static_cast<uint32_t>(l);
  if (element_open()) {
    if (put_payload_value(u)) return;
    for (int k = 0; k < 4; ++k) putob(static_cast<int>((u >> (8 * k)) & 0xFF));
    return;
  }
  // Outside an element the four bytes are stored whole or not at all.
  if (!ob_room(4)) return;
  for (int k = 0; k < 4; ++k) obbase[obpos++] = static_cast<uint8_t>(u >> (8 * k));
}

void putrecord(const render_struct& r) {
  ++ob_serial;
  int32_t values[kRecordPayload / 4];
  static_assert(sizeof values == sizeof r, "the record's values are its ten members");
  // A record that fits the present capacity, with no element open before it, is stored at
  // once, as most records are; anything else goes byte by byte, so that growth, the limit and
  // an element left open before it are handled exactly as for single bytes.
  const int32_t size = 2 + kRecordPayload;
  const bool at_once = !element_open() && obbase != nullptr && obpos >= 0 &&
                       obpos + size < oballoc && obpos + size <= kObLimit - 1;
  if (!at_once && stream_full()) {
    drop_element();
    return;
  }
  if (!at_once) {
    std::memcpy(values, &r, sizeof values);
    putob(0);
    putob(kObField);
    for (int32_t v : values) putlob(v);
    return;
  }
  // No element was open before the record (or it was given up), and the record leaves none open.
  uint8_t* at = obbase + obpos;
  *at++ = 0;
  *at++ = kObField;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(at, &r, sizeof r);  // the stream's own byte order: the values as they are
  } else {
    std::memcpy(values, &r, sizeof values);
    for (int32_t v : values) {
      const uint32_t u = static_cast<uint32_t>(v);  // little-endian, as every value of the stream
      *at++ = static_cast<uint8_t>(u);
      *at++ = static_cast<uint8_t>(u >> 8);
      *at++ = static_cast<uint8_t>(u >> 16);
      *at++ = static_cast<uint8_t>(u >> 24);
    }
  }
  obpos += size;
}

void putcommand(uint8_t command, const uint8_t* args, int n) {
  ++ob_serial;
  // An escape that fits the present capacity, with no element open before it, is stored at
  // once; anything else byte by byte, as putrecord does.
  const int32_t size = 3 + n;
  const bool at_once = n == ob_command_args(command) && !element_open() && obbase != nullptr &&
                       obpos >= 0 && obpos + size < oballoc && obpos + size <= kObLimit - 1;
  if (!at_once && n == ob_command_args(command) && stream_full()) {
    drop_element();
    return;
  }
  if (!at_once) {
    putob(0);
    putob(kObCommand);
    putob(command);
    for (int k = 0; k < n; ++k) putob(args[k]);
    return;
  }
  // No element was open before the escape (or it was given up), and the escape leaves none open.
  uint8_t* at = obbase + obpos;
  *at++ = 0;
  *at++ = kObCommand;
  *at++ = command;
  for (int k = 0; k < n; ++k) *at++ = args[k];
  obpos += size;
}

void ob_resume_at(int32_t pos) {
  ++ob_serial;
  obpos = pos;
  obcut = false;
  close_element();
}

void ob_put_bytes(const uint8_t* bytes, int32_t n) {
  if (n <= 0) return;
  ++ob_serial;
  // At once when they fit below the limit, with no element open before them: they leave none
  // open, being whole elements. The capacity grows first as far as the bytes one by one would
  // have grown it; a growth that fails, and anything else, goes byte by byte.
  const bool below_limit = !element_open() && obbase != nullptr && obpos >= 0 && obpos + n <= kObLimit - 1;
  while (below_limit && obpos + n >= oballoc && grow_one_step()) {
  }
  if (below_limit && obpos + n < oballoc) {
    std::memcpy(obbase + obpos, bytes, static_cast<size_t>(n));
    obpos += n;
    return;
  }
  for (int32_t k = 0; k < n; ++k) putob(bytes[k]);
}

void ob_end() {
  ++ob_serial;
  if (obbase == nullptr) return;
  // An element left half-written is taken back, so the stream reads by the element rules.
  if (element_open()) obpos = el.start;
  close_element();
  // The appenders keep obpos below both the limit and the capacity, so the marker always has
  // its byte in the block, even when the growth the rule asks for here cannot be had.
  const bool cut = obcut;  // the marker's byte is no text byte dropped
  ob_room(1);
  obcut = cut;
  if (obpos >= 0 && obpos < ob_block_size(oballoc)) obbase[obpos++] = 0;
}

int32_t ob_element_size(int32_t p) {
  if (obbase == nullptr || p < 0 || p >= obpos) return 0;
  const int32_t last = obpos - 1;  // where the end marker stands
  if (obbase[p] != 0 || p == last) return 1;
  int32_t size = 0;
  if (obbase[p + 1] == kObField) {
    size = 2 + kRecordPayload;
  } else if (obbase[p + 1] == kObCommand && p + 2 < last) {
    size = 3 + ob_command_args(obbase[p + 2]);
  }
  return p + size <= last ? size : 0;
}
