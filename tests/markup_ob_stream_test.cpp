// Tests of the ob stream: byte layout of its elements, the growth rule of the block, the
// stream limit, and that the stream stays readable element by element whatever is refused.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "markup/ob_stream.h"
#include "support/stream_check.h"

namespace {

std::vector<uint8_t> stream() { return std::vector<uint8_t>(obbase, obbase + obpos); }

bool readable() { return harness::ob_readable(); }

// Stands the stream at position pos as if pos text bytes had been written, with the capacity
// the growth rule gives for them.
void fill_text(int32_t pos) {
  for (int32_t k = 0; k < pos; ++k) putob('x');
  ASSERT_EQ(obpos, pos);
}

void put_record(int32_t first) {
  putob(0);
  putob(kObField);
  for (int k = 0; k < 10; ++k) putlob(first + k);
}

class ObStream : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(ob_create()); }
  void TearDown() override { ob_release(); }
};

TEST_F(ObStream, CreatedEmpty) {
  EXPECT_EQ(obpos, 0);
  EXPECT_EQ(oballoc, kObInitialAlloc);
  ob_end();
  EXPECT_EQ(stream(), std::vector<uint8_t>{0});
  EXPECT_TRUE(readable());
}

// A record is 42 bytes: 0, 255 and ten values least significant byte first, which read back
// straight into a render_struct.
TEST_F(ObStream, RecordLayout) {
  putob(0);
  putob(kObField);
  const float five = 5.0f;
  int32_t five_bits;
  std::memcpy(&five_bits, &five, sizeof five_bits);
  const int32_t values[10] = {1, -1, 0x12345678, 0, 130, 4, 8, five_bits, 2, 3};
  for (int32_t v : values) putlob(v);
  ob_end();
  ASSERT_EQ(obpos, 43);
  const std::vector<uint8_t> head = {0, 255, 1, 0, 0, 0, 255, 255, 255, 255, 0x78, 0x56, 0x34, 0x12};
  EXPECT_EQ(std::vector<uint8_t>(obbase, obbase + head.size()), head);
  EXPECT_EQ(obbase[42], 0);
  render_struct rs;
  std::memcpy(&rs, obbase + 2, sizeof rs);
  EXPECT_EQ(rs.per1, 1);
  EXPECT_EQ(rs.per2, -1);
  EXPECT_EQ(rs.operation, 130);
  EXPECT_EQ(rs.whatshow, 4);
  EXPECT_FLOAT_EQ(rs.multiplier, 5.0f);
  EXPECT_EQ(rs.comma, 3);
  EXPECT_TRUE(readable());
}

// putrecord writes the bytes of the single appends, and ob_read_record gives every member back.
TEST_F(ObStream, RecordRoundTrip) {
  const render_struct in{1, -1, 0x12345678, -7, 130, 4, 8, 2.5f, 2, 3};
  putrecord(in);
  const std::vector<uint8_t> whole = stream();
  ob_rewind();
  putob(0);
  putob(kObField);
  for (int32_t v : {in.per1, in.per2, in.pya1, in.pya2, in.operation, in.whatshow, in.format})
    putlob(v);
  int32_t bits;
  std::memcpy(&bits, &in.multiplier, sizeof bits);
  for (int32_t v : {bits, in.mult, in.comma}) putlob(v);
  EXPECT_EQ(stream(), whole);
  const render_struct out = ob_read_record(obbase + 2);
  EXPECT_EQ(std::memcmp(&out, &in, sizeof in), 0);
  ob_end();
  EXPECT_TRUE(readable());
}

TEST_F(ObStream, BlockSizeRule) {
  const struct {
    int32_t alloc, block;
  } cases[] = {{1024, 8092}, {7168, 8092}, {8192, 16184}, {15360, 16184}, {16384, 24276},
               {63488, 64736}, {64512, 64736}};
  for (const auto& c : cases) EXPECT_EQ(ob_block_size(c.alloc), c.block) << c.alloc;
}

// One step of 1024 is taken exactly when the append would reach the capacity.
TEST_F(ObStream, GrowthStep) {
  const struct {
    int32_t pos;
    int bytes;
    int32_t alloc_after;
  } cases[] = {{1022, 1, 1024}, {1023, 1, 2048}, {1019, 4, 1024}, {1020, 4, 2048},
               {1021, 4, 2048}, {2047, 1, 3072}, {8190, 1, 8192}, {8191, 1, 9216}};
  for (const auto& c : cases) {
    ob_release();
    ASSERT_TRUE(ob_create());
    fill_text(c.pos);
    if (c.bytes == 1) {
      putob('y');
    } else {
      putlob(0x01020304);
    }
    EXPECT_EQ(obpos, c.pos + c.bytes) << c.pos << " +" << c.bytes;
    EXPECT_EQ(oballoc, c.alloc_after) << c.pos << " +" << c.bytes;
  }
}

// Growing across several blocks keeps every byte, and the capacity follows the rule.
TEST_F(ObStream, GrowthKeepsContent) {
  const int32_t n = 20000;
  for (int32_t k = 0; k < n; ++k) putob(1 + k % 250);
  EXPECT_EQ(oballoc, (n / kObStep + 1) * kObStep);
  for (int32_t k = 0; k < n; ++k) ASSERT_EQ(obbase[k], 1 + k % 250) << k;
}

TEST_F(ObStream, RewindKeepsBlock) {
  fill_text(9000);
  const int32_t alloc = oballoc;
  ob_rewind();
  putob('a');
  ob_end();
  EXPECT_EQ(stream(), (std::vector<uint8_t>{'a', 0}));
  EXPECT_EQ(oballoc, alloc);
}

// Text bytes written straight into the block: room up to the capacity outside an element, none
// inside one or at the capacity, and the bytes then read as putob_text would have stored them.
TEST_F(ObStream, TextSpace) {
  int32_t room = -1;
  ASSERT_EQ(ob_text_space(&room), obbase);
  EXPECT_EQ(room, oballoc - 1);
  std::memcpy(obbase, "abcdefgh", 8);  // eight stored, three of them taken
  ob_text_written(3);
  EXPECT_EQ(ob_text_space(&room), obbase + 3);
  EXPECT_EQ(room, oballoc - 4);
  putob(0);  // an element opens: no room until it is whole
  EXPECT_EQ(ob_text_space(&room), nullptr);
  EXPECT_EQ(room, 0);
  putob(kObCommand);
  putob(kCmdTab);
  EXPECT_NE(ob_text_space(&room), nullptr);
  while (obpos < oballoc - 1) putob('x');  // at the capacity: the next byte grows it, by putob
  EXPECT_EQ(ob_text_space(&room), nullptr);
  putob_text(reinterpret_cast<const uint8_t*>("yz"), 2);
  ob_end();
  const std::vector<uint8_t> head = {'a', 'b', 'c', 0, kObCommand, kCmdTab, 'x'};
  EXPECT_EQ(std::vector<uint8_t>(obbase, obbase + head.size()), head);
  const std::vector<uint8_t> tail = {'y', 'z', 0};
  EXPECT_EQ(std::vector<uint8_t>(obbase + obpos - 3, obbase + obpos), tail);
  EXPECT_TRUE(readable());
}

// The stream holds at most kObLimit bytes, the end marker included: text beyond is dropped.
TEST_F(ObStream, TextLimit) {
  fill_text(kObLimit - 2);
  putob('y');  // the last byte before the end marker's
  EXPECT_EQ(obpos, kObLimit - 1);
  EXPECT_FALSE(obcut) << "a stream filled exactly is whole";
  putob('z');  // one past
  EXPECT_TRUE(obcut);
  putob('z');
  EXPECT_EQ(obpos, kObLimit - 1);
  EXPECT_EQ(oballoc, kObLimit + 1);
  EXPECT_LE(ob_block_size(oballoc), kObMaxBlock);
  ob_end();
  EXPECT_EQ(obpos, kObLimit);
  EXPECT_EQ(obbase[kObLimit - 2], 'y');
  EXPECT_TRUE(readable());
  EXPECT_TRUE(obcut);
  ob_rewind();
  EXPECT_FALSE(obcut) << "a new parse starts whole";
  // Filled exactly and ended: the end marker's byte cuts nothing.
  fill_text(kObLimit - 1);
  ob_end();
  EXPECT_FALSE(obcut);
  // A record or an escape dropped at the limit cuts the text too.
  ob_rewind();
  fill_text(kObLimit - 10);
  put_record(1);
  EXPECT_TRUE(obcut);
  ob_rewind();
  fill_text(kObLimit - 1);
  putcommand(kCmdTab, nullptr, 0);
  EXPECT_TRUE(obcut);
}

TEST_F(ObStream, ValueLimit) {
  fill_text(kObLimit - 5);
  putlob(-1);
  EXPECT_EQ(obpos, kObLimit - 1);
  ob_rewind();
  fill_text(kObLimit - 4);
  putlob(-1);  // would cover the end marker's byte
  EXPECT_EQ(obpos, kObLimit - 4);
  ob_end();
  EXPECT_EQ(obpos, kObLimit - 3);
}

// A writer of one whole element or run, with its name and the bytes it stores.
struct ElementWrite {
  const char* name;
  int size;
  void (*write)();
};

// An element that does not fit whole is dropped whole; what follows it may still fit.
TEST_F(ObStream, ElementsAtTheLimitAreWholeOrAbsent) {
  const ElementWrite elements[] = {
      {"record", 42, [] { put_record(7); }},
      {"border", 5, [] { putob(0); putob(kObCommand); putob(kCmdBorder); putob(1); putob(4); }},
      {"justify", 4, [] { putob(0); putob(kObCommand); putob(kCmdJustify); putob(2); }},
      {"tab", 3, [] { putob(0); putob(kObCommand); putob(kCmdTab); }},
  };
  for (const auto& e : elements) {
    for (int past = 0; past <= 1; ++past) {
      ob_rewind();
      const int32_t start = kObLimit - 1 - e.size + past;
      fill_text(start);
      e.write();
      EXPECT_EQ(obpos, past ? start : start + e.size) << e.name << " past " << past;
      if (past) {
        putob('t');  // a text byte still fits where the element did not
        EXPECT_EQ(obpos, start + 1) << e.name;
      }
      ob_end();
      EXPECT_TRUE(readable()) << e.name << " past " << past;
    }
  }
}

// The writers of whole elements and text runs, on a stream with no byte left below its limit:
// everything is dropped, nothing is left open, and a stream rewound afterwards takes them whole.
TEST_F(ObStream, AFullStreamDropsWholeWritesAndLeavesNothingOpen) {
  const ElementWrite writes[] = {
      {"record", 42, [] { putrecord(render_struct{1, 2, 3, 4, 5, 6, 7, 8.0f, 9, 10}); }},
      {"justify", 4, [] { const uint8_t arg = 2; putcommand(kCmdJustify, &arg, 1); }},
      {"tab", 3, [] { putcommand(kCmdTab, nullptr, 0); }},
      {"text", 3, [] { putob_text(reinterpret_cast<const uint8_t*>("abc"), 3); }},
  };
  for (const auto& w : writes) {
    ob_rewind();
    fill_text(kObLimit - 1);
    w.write();
    EXPECT_EQ(obpos, kObLimit - 1) << w.name;
    putob(0);  // a lone 0 opens an element again, which ob_end takes back
    ob_end();
    EXPECT_EQ(obpos, kObLimit) << w.name;
    EXPECT_TRUE(readable()) << w.name;
    ob_rewind();
    w.write();
    EXPECT_EQ(obpos, w.size) << w.name;
    ob_end();
    EXPECT_TRUE(readable()) << w.name;
  }
}

TEST_F(ObStream, EndTakesBackHalfElement) {
  const struct {
    const char* name;
    void (*write)();
  } halves[] = {
      {"zero", [] { putob(0); }},
      {"escape", [] { putob(0); putob(kObCommand); }},
      {"command", [] { putob(0); putob(kObCommand); putob(kCmdBorder); putob(1); }},
      {"record", [] { putob(0); putob(kObField); putlob(1); putlob(2); }},
  };
  for (const auto& h : halves) {
    ob_rewind();
    putob('A');
    h.write();
    ob_end();
    EXPECT_EQ(stream(), (std::vector<uint8_t>{'A', 0})) << h.name;
  }
}

// Value bytes inside a record are payload, never the start of another element.
TEST_F(ObStream, PayloadZerosAreNotElements) {
  put_record(0);  // ten values full of 0 bytes
  putob(kObField);  // text after the record
  putob(kObCommand);
  ob_end();
  EXPECT_EQ(obpos, 42 + 2 + 1);
  EXPECT_TRUE(readable());
  EXPECT_EQ(ob_element_size(42), 1);
  EXPECT_EQ(ob_element_size(43), 1);
}

// Someone rewinding by hand in the middle of an element does not leave the writer confused.
TEST_F(ObStream, HandRewindMidElement) {
  putob(0);
  putob(kObField);
  putlob(5);
  obpos = 0;
  putob('A');
  putob(0);
  putob(kObCommand);
  putob(kCmdJustify);
  putob(1);
  ob_end();
  EXPECT_EQ(stream(), (std::vector<uint8_t>{'A', 0, 254, 1, 1, 0}));
}

TEST_F(ObStream, CommandArguments) {
  const struct {
    uint8_t command;
    int args;
  } cases[] = {{kCmdJustify, 1}, {kCmdBackground, 1}, {kCmdForeground, 1}, {kCmdBlink, 1},
               {kCmdBorder, 2},  {kCmdTab, 0},        {0, 0},              {6, 0},
               {254, 0},         {255, 0}};
  for (const auto& c : cases) EXPECT_EQ(ob_command_args(c.command), c.args) << int(c.command);
}

TEST_F(ObStream, ElementSizeRejectsCutElements) {
  putob('A');
  ob_end();
  EXPECT_EQ(ob_element_size(0), 1);
  EXPECT_EQ(ob_element_size(1), 1);
  EXPECT_EQ(ob_element_size(2), 0);
  EXPECT_EQ(ob_element_size(-1), 0);
  // A record whose bytes run into the end marker's place is no element.
  ob_rewind();
  obbase[0] = 0;
  obbase[1] = kObField;
  obpos = 42;
  EXPECT_EQ(ob_element_size(0), 0);
  obpos = 43;
  EXPECT_EQ(ob_element_size(0), 42);
}

// When the block cannot grow, whatever needs the growth is dropped, elements whole, and the
// stream still ends with its end marker.
TEST_F(ObStream, BlockThatCannotGrow) {
  ob_resize = [](void*, size_t) -> void* { return nullptr; };
  fill_text(7166);  // grew to capacity 7168 inside the first block of 8092 bytes
  EXPECT_EQ(oballoc, 7168);
  putob('y');
  EXPECT_EQ(obpos, 7168 - 1);
  putob('z');  // needs capacity 8192, a block of 16184 bytes
  EXPECT_EQ(obpos, 7168 - 1);
  put_record(1);
  putob(0);
  putob(kObCommand);
  putob(kCmdTab);
  EXPECT_EQ(obpos, 7168 - 1);
  ob_end();
  ob_resize = std::realloc;
  EXPECT_EQ(obpos, 7168);
  EXPECT_EQ(oballoc, 7168);
  EXPECT_TRUE(readable());
  ob_rewind();
  fill_text(9000);  // with a working resize the same block grows again
  EXPECT_EQ(oballoc, 9216);
}

TEST(ObStreamReleased, WritersDoNothing) {
  ob_release();
  putob('a');
  putlob(1);
  putob(0);
  ob_end();
  EXPECT_EQ(obbase, nullptr);
  EXPECT_EQ(obpos, 0);
  EXPECT_EQ(ob_element_size(0), 0);
  int32_t room = -1;
  EXPECT_EQ(ob_text_space(&room), nullptr);
  EXPECT_EQ(room, 0);
}

}  // namespace
