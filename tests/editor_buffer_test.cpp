// The edit buffer on a running editor: the split of the data text into the two boxes, the join
// back with the rebuilt title line, line ends, growth, and typing into the body box.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "editor/edit_buffer.h"
#include "editor/main_window.h"
#include "platform/headless/headless.h"
#include "support/editor_harness.h"

namespace {

class BufferTest : public ::testing::Test {
 protected:
  void SetUp() override { harness::start_editor(); }
  // One test replaces the allocator with one that fails, and buf_alloc is global, so malloc is put
  // back even when that test ends early.
  void TearDown() override { buf_alloc = std::malloc; }

  // Puts text into the buffer as a loaded file would be.
  static void load_text(const std::string& text) {
    // ASSERT leaves only this helper on failure, not the test that called it, and it needs a
    // function returning void.
    ASSERT_TRUE(buf_set_text(text.c_str()));
  }
  // Takes the length from msize, not from the closing zero byte. The split test checks that the
  // two agree.
  static std::string buffer() { return std::string(mdata, size_t(msize)); }
};

// Stands in for buf_alloc to make an allocation fail.
void* no_memory(size_t) { return nullptr; }

struct SplitCase {
  const char* what;
  std::string text;
  std::string body;   // what stays in the buffer and goes to the body box
  std::string title;  // TitleCapt and the title box
};

TEST_F(BufferTest, SplitTakesOutEveryTitleCode) {
  // 149 characters is the longest title that is taken out; with 150 the whole code stays in the
  // text.
  const std::string t149(149, 't');
  const std::string t150(150, 't');
  const SplitCase cases[] = {
      {"new text", "% Title \"Title here\" DOSF%\r\n", "\r\n", "Title here"},
      {"no title code", "Hello %WDay%\r\n", "Hello %WDay%\r\n", ""},
      {"more words in the title line", "% Title \"T\" CENTER DOSF%\r\nX", "\r\nX", "T"},
      {"title code in the middle", "A%Title \"M\"%B", "AB", "M"},
      {"the later of two titles", "%Title \"a\"%X%title \"b\"%Y", "XY", "b"},
      {"any case, blanks before the word", "%   tItLe \"x y\"%", "", "x y"},
      {"quotes in a code before it", "%Days \"x\"%%Title \"t\"%", "%Days \"x\"%", "t"},
      {"empty title", "%Title \"\"%Z", "Z", ""},
      {"no quotes: stays, later quotes not used", "%Title Foo%rest \"q\" more%",
       "%Title Foo%rest \"q\" more%", ""},
      {"one quote only", "%Title \"abc%rest\"", "%Title \"abc%rest\"", ""},
      {"no closing percent sign", "X%Title \"abc\" more text", "X%Title \"abc\" more text", ""},
      {"two percent signs are an empty code", "%%Title \"x\"%", "%%Title \"x\"%", ""},
      {"title as long as the title box takes", "%Title \"" + t149 + "\"%", "", t149},
      {"title longer than the title box takes", "%Title \"" + t150 + "\"%",
       "%Title \"" + t150 + "\"%", ""},
      {"title holding a line break", "%Title \"a\r\nb\"%", "%Title \"a\r\nb\"%", ""},
      {"a lone percent sign at the end", "%Title \"k\"%tail%", "tail%", "k"},
      {"title longer than the title's room", "x%Title \"" + std::string(250, 'r') + "\"%y",
       "x%Title \"" + std::string(250, 'r') + "\"%y", ""},
      {"codes kept between removed ones", "%Title \"1\"%a%B%b%title \"2\"%c%D%",
       "a%B%bc%D%", "2"},
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(c.what);
    load_text(c.text);
    // Works in place on mdata. Percent signs pair up from the left, so in %%Title "x"% the first
    // two close an empty code and the word Title is plain text. TitleCapt must be emptied when no
    // title is found, as the second row follows one that set it.
    StripEditData();
    EXPECT_EQ(buffer(), c.body);
    EXPECT_EQ(msize, int32_t(std::strlen(mdata)));
    EXPECT_EQ(std::string(TitleCapt), c.title);
  }
}

TEST_F(BufferTest, SetEditDataFillsBothBoxes) {
  load_text("% Title \"My days\" DOSF%\r\nLine one\r\n");
  SetEditData();
  EXPECT_EQ(harness::title_text(), "My days");
  // The line end after the title code is not part of the code, so it stays and the body starts
  // with it.
  EXPECT_EQ(harness::body_text(), "\r\nLine one\r\n");
  EXPECT_EQ(buffer(), "\r\nLine one\r\n");
  // Filling the box from the buffer must not count as an edit by the user.
  EXPECT_EQ(SendMessage(hEditWnd, EM_GETMODIFY, 0, 0), 0);
}

TEST_F(BufferTest, LoneLineFeedsBecomeLineEndsOfTheBody) {
  load_text("% Title \"T\" DOSF%\nA\nB\r\nC\rD\n");
  SetEditData();
  // Three line feeds stand alone and gain a carriage return. The existing pair and the lone
  // carriage return stay as they are, and the buffer is rewritten to match the box.
  EXPECT_EQ(harness::body_text(), "\r\nA\r\nB\r\nC\rD\r\n");
  EXPECT_EQ(buffer(), harness::body_text());
}

struct JoinCase {
  const char* what;
  std::string title_box;
  std::string title_line;
};

TEST_F(BufferTest, JoinRebuildsTheTitleLine) {
  const JoinCase cases[] = {
      {"plain title", "Count", "% Title \"Count\" DOSF%"},
      {"empty title box gives a blank", "", "% Title \" \" DOSF%"},
      {"quote and percent sign cannot be carried", "50% \"off\"", "% Title \"50' 'off'\" DOSF%"},
      {"cut at 149 characters", std::string(160, 'q'),
       "% Title \"" + std::string(149, 'q') + "\" DOSF%"},
  };
  for (const JoinCase& c : cases) {
    SCOPED_TRACE(c.what);
    SetWindowText(hTitleWnd, c.title_box.c_str());
    // The body brings its own line end, since the join puts none after the title line.
    SetWindowText(hEditWnd, "\r\nBody");
    ASSERT_TRUE(GetEditData());
    EXPECT_EQ(buffer(), c.title_line + "\r\nBody");
    // TitlePlus is the offset of the body within the joined text. For Count it is 9 + 5 + 7 = 21.
    EXPECT_EQ(TitlePlus, int32_t(c.title_line.size()));
    EXPECT_EQ(std::string(mdata + TitlePlus), harness::body_text());
  }
}

TEST_F(BufferTest, TextWithoutTitleGainsOneInFrontOfItsFirstLine) {
  load_text("First\r\nSecond\r\n");
  SetEditData();
  EXPECT_EQ(harness::title_text(), "");
  ASSERT_TRUE(GetEditData());
  // The first line ends up directly behind the title code because this body does not start with a
  // line end.
  EXPECT_EQ(buffer(), "% Title \" \" DOSF%First\r\nSecond\r\n");
}

TEST_F(BufferTest, SplitThenJoinGivesTheTitleLineBack) {
  const std::string text = "% Title \"Days to go\" DOSF%\r\n%Days Until 12/25%\r\n";
  load_text(text);
  SetEditData();
  ASSERT_TRUE(GetEditData());
  EXPECT_EQ(buffer(), text);
}

TEST_F(BufferTest, JoinGrowsTheBufferForALongBody) {
  const std::string body(20000, 'b');
  SetWindowText(hEditWnd, body.c_str());
  ASSERT_TRUE(GetEditData());
  // The new block is sized from the body's length plus a fixed allowance, which has to hold the
  // title line and the closing zero.
  EXPECT_EQ(mdataalloc, 20000 + kJoinGrow);
  EXPECT_EQ(std::string(mdata + TitlePlus), body);
  EXPECT_EQ(msize, TitlePlus + 20000);
}

TEST_F(BufferTest, JoinWithoutMemoryLeavesTheBufferAsItWas) {
  const std::string before = buffer();
  const std::string body(20000, 'b');
  SetWindowText(hEditWnd, body.c_str());
  // The body is too long for the present block, so the join has to ask for a new one. It must get
  // it before it changes the old text, or the buffer would be lost when it returns 0.
  buf_alloc = no_memory;
  EXPECT_EQ(GetEditData(), 0);
  EXPECT_EQ(buffer(), before);
}

TEST_F(BufferTest, BoxesTakeNoMoreThanTheJoinCarries) {
  // The limits are set on the boxes themselves, so typing stops where the join would otherwise
  // have to cut.
  EXPECT_EQ(headless::text_limit(hTitleWnd), kTitleBoxMax);
  EXPECT_EQ(headless::text_limit(hEditWnd), kBodyBoxLimit);
}

TEST_F(BufferTest, PostEditStringTypesAtTheCaretOverTheSelection) {
  SetWindowText(hEditWnd, "abcdef");
  headless::set_sel(hEditWnd, 2, 4);
  PostEditString("%Left%");
  EXPECT_EQ(harness::body_text(), "ab%Left%ef");
  // The two selected characters are replaced by six, so the caret moves to 2 + 6 = 8. Unlike a
  // fill by SetEditData, this counts as an edit.
  EXPECT_EQ(headless::sel_start(hEditWnd), 8);
  EXPECT_NE(SendMessage(hEditWnd, EM_GETMODIFY, 0, 0), 0);
}

TEST_F(BufferTest, BlockSizesComeInWholeGrains) {
  EXPECT_EQ(buf_block_size(1024), 8092);
  EXPECT_EQ(buf_block_size(8091), 8092);
  // A size that is already a whole grain still moves up to the next, 2 * 8092 = 16184, so the
  // block is larger than the size asked for.
  EXPECT_EQ(buf_block_size(8092), 16184);
  EXPECT_EQ(buf_block_size(kMaxTextBytes + kFileReserve) % kBufGrain, 0);
}

}  // namespace
