// Texts beyond ASCII in the editor: a UTF-8 file is shown and saved as UTF-8, any other file is
// read as Windows-1252 and saved in its own bytes again, the status bar names the encoding, and a
// character the file's encoding has no byte for makes Save ask for UTF-8. The conversions
// themselves are tested over every byte and every kind of sequence.
#include <gtest/gtest.h>

#include <string>

#include "editor/edit_buffer.h"
#include "editor/main_window.h"
#include "editor/status_bar.h"
#include "platform/headless/headless.h"
#include "platform/text_encoding.h"
#include "tests/support/editor_harness.h"

namespace {

// --- The conversions ------------------------------------------------------------------------

TEST(TextEncoding, ValidUtf8IsToldFromEverythingElse) {
  const struct {
    const char* bytes;
    bool valid;
  } cases[] = {
      {"", true},
      {"plain", true},
      {"caf\xC3\xA9", true},
      {"\xE6\x97\xA5\xE6\x9C\xAC", true},
      {"\xF0\x9F\x98\x80", true},
      {"\xF4\x8F\xBF\xBF", true},   // U+10FFFF, the last character
      {"caf\xE9", false},           // Windows-1252 é
      {"\xC3", false},              // cut short
      {"\xC3(", false},             // not a continuation
      {"\xC0\xAF", false},          // overlong '/'
      {"\xE0\x80\xAF", false},      // overlong again
      {"\xED\xA0\x80", false},      // a surrogate
      {"\xF4\x90\x80\x80", false},  // past U+10FFFF
      {"\xFF", false},
      {"\x80", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(is_valid_utf8(c.bytes), c.valid);
    EXPECT_EQ(encoding_of(c.bytes), c.valid ? text_encoding::utf8 : text_encoding::cp1252);
  }
}

TEST(TextEncoding, EveryWindows1252ByteComesBackFromItsCharacter) {
  std::string all;
  for (int b = 1; b < 256; ++b) all += char(b);
  const std::string text = to_utf8(all, text_encoding::cp1252);
  EXPECT_TRUE(is_valid_utf8(text));
  EXPECT_EQ(char_count(text), all.size());
  std::string back;
  EXPECT_TRUE(from_utf8(text, text_encoding::cp1252, &back));
  EXPECT_EQ(back, all);
  EXPECT_EQ(size_in(text, text_encoding::cp1252), int64_t(all.size()));
  EXPECT_EQ(to_utf8("\x80\x93\x94\x81", text_encoding::cp1252), "\u20AC\u201C\u201D\u0081");
}

TEST(TextEncoding, ACharacterWindows1252HasNotIsToldOf) {
  std::string out;
  EXPECT_FALSE(from_utf8("a\u65E5b", text_encoding::cp1252, &out));
  EXPECT_EQ(out, "ab");
  EXPECT_EQ(size_in("a\u65E5b", text_encoding::cp1252), -1);
  EXPECT_EQ(size_in("a\u65E5b", text_encoding::utf8), 5);
}

TEST(TextEncoding, CharactersAreCountedAndCutWhole) {
  const struct {
    const char* text;
    size_t chars;
    size_t bytes_of_two;  // the bytes of its first two characters
  } cases[] = {
      {"abc", 3, 2},
      {"\u00E9\u00E9x", 3, 4},
      {"\u65E5\u672C\u8A9E", 3, 6},
      {"\U0001F600\U0001F389", 2, 8},
      {"\xE9\xFF\xC3", 3, 2},     // bytes of no UTF-8 character are one each
      {"\xE6\x97(", 3, 2},        // a sequence cut short is two bytes of one each
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(char_count(c.text), c.chars);
    EXPECT_EQ(bytes_of_chars(c.text, 2), c.bytes_of_two);
  }
  const std::string s = "a\u65E5b";
  EXPECT_EQ(char_start(s, 0), 0u);
  EXPECT_EQ(char_start(s, 2), 1u);
  EXPECT_EQ(char_start(s, 3), 1u);
  EXPECT_EQ(char_start(s, 4), 4u);
  EXPECT_EQ(char_start(s, 9), s.size());
}

// Validity and the count of characters, read a character at a time by char_len, against the
// readings that pass over ASCII a block at a time: a byte or sequence beyond ASCII at every place
// of texts of every length around the blocks' sizes.
TEST(TextEncoding, TextsBeyondAsciiAnywhereAreReadAsCharacterByCharacter) {
  const auto count_by_char = [](const std::string& s) {
    size_t chars = 0;
    for (size_t i = 0; i < s.size(); ++chars) i += size_t(char_len(s.data() + i, s.size() - i));
    return chars;
  };
  const auto valid_by_char = [](const std::string& s) {
    for (size_t i = 0; i < s.size();) {
      const int len = char_len(s.data() + i, s.size() - i);
      if (static_cast<unsigned char>(s[i]) >= 0x80 && len == 1) return false;
      i += size_t(len);
    }
    return true;
  };
  const char* const inserts[] = {"\xC3\xA9", "\xE9", "\xE6\x97\xA5", "\xF0\x9F\x98\x80", "\xE6\x97", "\x80"};
  for (size_t len = 0; len <= 40; ++len) {
    std::string plain(len, 'a');
    for (size_t k = 0; k < len; ++k) plain[k] = char('a' + k % 26);
    EXPECT_EQ(char_count(plain), len);
    EXPECT_TRUE(is_valid_utf8(plain));
    for (const char* insert : inserts) {
      for (size_t at = 0; at <= len; ++at) {
        const std::string s = plain.substr(0, at) + insert + plain.substr(at);
        SCOPED_TRACE(testing::Message() << "length " << len << " at " << at << " insert " << insert);
        EXPECT_EQ(char_count(s), count_by_char(s));
        EXPECT_EQ(is_valid_utf8(s), valid_by_char(s));
      }
    }
  }
}

TEST(TextEncoding, WideCharactersTakeTwoCells) {
  const struct {
    char32_t c;
    int cells;
  } cases[] = {{'a', 1},     {0xE9, 1},    {0x20AC, 1},  {0x0416, 1},  {0x65E5, 2},
               {0xAC00, 2},  {0xFF21, 2},  {0x1F600, 2}, {0x1F389, 2}, {0x3042, 2},
               {0x1100, 2},  {0x2603, 1},  {0x20000, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.c));
    EXPECT_EQ(cell_width(c.c), c.cells);
  }
}

// --- The editor -------------------------------------------------------------------------------

class EncodingTest : public ::testing::Test {
 protected:
  void SetUp() override { harness::start_editor(); }
  void TearDown() override {
    for (const std::string& f : headless::failures()) ADD_FAILURE() << f;
    EXPECT_TRUE(headless::script_done());
  }
  static void open(const std::string& path) {
    if (isdirty) headless::expect_message_box(IDNO, "Save current file first?");
    headless::expect_open_file(path);
    harness::command(IDM_OPEN);
  }
  // One part of the status bar: 0 caret, 1 size, 2 moment, 3 encoding.
  static std::string part(int n) {
    std::string s = status_text() + "\t";
    for (; n > 0; --n) s.erase(0, s.find('\t') + 1);
    return s.substr(0, s.find('\t'));
  }
  static void type_at_end(const std::string& text) {
    const int end = GetWindowTextLength(hEditWnd);
    headless::set_sel(hEditWnd, end, end);
    headless::type(hEditWnd, text);
    harness::tick();
  }
  harness::TempDir dir;
};

// Each text is opened, shown, saved untouched, edited, saved and opened again. The file is
// written with its title line as the editor writes it, so that a save gives its bytes back.
struct TextCase {
  const char* name;
  std::string bytes;       // the file
  const char* encoding;    // as the status bar names it
  std::string title;       // as the title box shows it, UTF-8
  std::string line;        // the body's line, as the boxes and the preview show it, UTF-8
};

const TextCase kTexts[] = {
    {"ascii", "% Title \"Days\" DOSF%\r\nHello, world\r\n", "UTF-8", "Days", "Hello, world"},
    {"latin_letters", "% Title \"Gr\xC3\xBC\xC3\x9F" "e\" DOSF%\r\ncaf\xC3\xA9 cr\xC3\xA8me\r\n",
     "UTF-8", "Gr\u00FC\u00DFe", "caf\u00E9 cr\u00E8me"},
    {"cjk", "% Title \"\xE6\x97\xA5\xE6\x9C\xAC\" DOSF%\r\n\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\r\n",
     "UTF-8", "\u65E5\u672C", "\u65E5\u672C\u8A9E"},
    {"emoji", "% Title \"Party\" DOSF%\r\nParty \xF0\x9F\x8E\x89 \xF0\x9F\x98\x80\r\n", "UTF-8",
     "Party", "Party \U0001F389 \U0001F600"},
    {"invalid_sequences", "% Title \"Bad\" DOSF%\r\nA\xC3(B \xFF\xFE \xE6\x97 end\r\n",
     "Windows-1252", "Bad", "A\u00C3(B \u00FF\u00FE \u00E6\u2014 end"},
    {"windows_1252", "% Title \"Gr\xFC\xDF" "e\" DOSF%\r\n\x93Gr\xFC\xDF" "e\x94 \x80 5 \x85 \x81\r\n",
     "Windows-1252", "Gr\u00FC\u00DFe", "\u201CGr\u00FC\u00DFe\u201D \u20AC 5 \u2026 \u0081"},
};

TEST_F(EncodingTest, EachTextOpensShowsSavesAndOpensAgainByteForByte) {
  for (const TextCase& c : kTexts) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.write(std::string(c.name) + ".DAT", c.bytes);
    open(path);
    EXPECT_EQ(harness::title_text(), c.title);
    EXPECT_EQ(harness::body_text(), "\r\n" + c.line + "\r\n");
    EXPECT_EQ(part(3), c.encoding);
    EXPECT_EQ(part(1), with_commas(int64_t(c.bytes.size())) + " of 31,743 bytes");
    headless::clear_text_outs();
    harness::tick();
    EXPECT_NE(harness::preview_lines().find(c.line), std::string::npos) << harness::preview_lines();

    harness::command(IDM_SAVE);
    EXPECT_EQ(harness::read_file(path), c.bytes);

    type_at_end("ok \u00E9");  // é has a byte in either encoding
    harness::command(IDM_SAVE);
    const std::string edited = harness::read_file(path);
    const std::string e_acute = c.encoding == std::string("UTF-8") ? "\xC3\xA9" : "\xE9";
    EXPECT_EQ(edited, c.bytes + "ok " + e_acute);
    open(path);
    EXPECT_EQ(harness::body_text(), "\r\n" + c.line + "\r\nok \u00E9");
    EXPECT_EQ(part(3), c.encoding);
  }
}

TEST_F(EncodingTest, ANewTextIsUtf8AndKeepsWhatIsTyped) {
  EXPECT_EQ(part(3), "UTF-8");
  SetWindowText(hTitleWnd, "");
  headless::type(hTitleWnd, "\u65E5\u672C");
  type_at_end("\u00FC \u65E5 \U0001F600 \u20AC");
  const std::string path = dir.file("new.DAT");
  headless::expect_save_file(path);
  harness::command(IDM_SAVEAS);
  EXPECT_EQ(harness::read_file(path),
            "% Title \"\xE6\x97\xA5\xE6\x9C\xAC\" DOSF%\r\n\xC3\xBC \xE6\x97\xA5 \xF0\x9F\x98\x80 \xE2\x82\xAC");
  EXPECT_EQ(isdirty, 0);
}

TEST_F(EncodingTest, ACharacterWindows1252HasNotMakesSaveAskForUtf8) {
  const std::string bytes = "% Title \"T\" DOSF%\r\ncaf\xE9\r\n";
  const std::string path = dir.write("old.DAT", bytes);
  open(path);
  type_at_end("\u65E5");
  EXPECT_EQ(part(1), "29 of 31,743 bytes");  // in UTF-8, as it would be saved
  // No: nothing is written, and the text stays unsaved.
  headless::expect_message_box(IDNO, "Save it as UTF-8?");
  harness::command(IDM_SAVE);
  EXPECT_EQ(harness::read_file(path), bytes);
  EXPECT_EQ(isdirty, 1);
  EXPECT_EQ(part(3), "Windows-1252");
  // Yes: the whole text is saved in UTF-8, and stays so.
  headless::expect_message_box(IDYES, "Save it as UTF-8?");
  harness::command(IDM_SAVE);
  EXPECT_EQ(harness::read_file(path), "% Title \"T\" DOSF%\r\ncaf\xC3\xA9\r\n\xE6\x97\xA5");
  EXPECT_EQ(isdirty, 0);
  EXPECT_EQ(part(3), "UTF-8");
}

TEST_F(EncodingTest, TheSizeCountsTheBytesOfTheFilesEncoding) {
  open(dir.write("a.DAT", "% Title \"T\" DOSF%\r\n\xE9\xE9\xE9\r\n"));
  EXPECT_EQ(part(1), "24 of 31,743 bytes");
  open(dir.write("b.DAT", "% Title \"T\" DOSF%\r\n\xC3\xA9\xC3\xA9\xC3\xA9\r\n"));
  EXPECT_EQ(part(1), "27 of 31,743 bytes");
}

TEST_F(EncodingTest, TheCaretsColumnCountsCharacters) {
  SetWindowText(hEditWnd, "ab\r\n\u65E5\u672C\U0001F600x");
  const struct {
    int offset;
    const char* caret;
  } cases[] = {{0, "Line 1, Column 1"}, {2, "Line 1, Column 3"}, {4, "Line 2, Column 1"},
               {7, "Line 2, Column 2"}, {14, "Line 2, Column 4"}, {15, "Line 2, Column 5"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.offset);
    headless::set_sel(hEditWnd, c.offset, c.offset);
    status_show_caret();
    EXPECT_EQ(part(0), c.caret);
  }
}

TEST_F(EncodingTest, FormatCodesAndTheFieldCodeWordsStayAscii) {
  open(dir.write("c.DAT", "% Title \"T\" DOSF%\r\n\xE6\x97\xA5 %Days Until 12/25% \xE6\x97\xA5\r\n"));
  headless::clear_text_outs();
  harness::tick();
  EXPECT_NE(harness::preview_lines().find("\u65E5 23 \u65E5"), std::string::npos)
      << harness::preview_lines();
}

}  // namespace
