// The markup reader: the data text being compiled and the reading of its field codes character
// by character (nextchar, caps, getcaps), and the look-up of a word in a table of words. It is
// the bottom of the compiler: the directives, the keywords and the scanner read through it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

constexpr int kWordSize = 120;                       // one word: at most 119 characters
constexpr int32_t kMaxTextBytes = 16 * 1024 * 1024;  // largest data text a program takes

// --- State -------------------------------------------------------------------------------
extern char* mdata;     // the data text being compiled, zero-terminated; the edit buffer fills it
extern int32_t msize;   // bytes of text in mdata
extern int32_t mindex;  // position of the next byte of mdata to read (32-bit: texts pass 32 KB)
extern int16_t nocaps;  // 1 inside a double-quoted stretch

// The next byte of mdata from mindex, advancing past it; 0 bytes inside the text are stepped
// over, so 0 only at or beyond msize (without advancing).
int nextchar();
// Maps one character of field-code text: upper case and blanks outside double quotes.
int caps(int c);
// Reads one character through caps; a run of blanks outside quotes comes out as one blank.
int getcaps();

// caps of every byte outside double quotes: upper case, and blanks for the characters that
// separate words.
inline constexpr std::array<uint8_t, 256> kCapsOf = [] {
  std::array<uint8_t, 256> m{};
  for (int c = 0; c < 256; ++c) {
    int r = c;
    if (c >= 'a' && c <= 'z') r = c - 'a' + 'A';
    if (c == '\t' || c == '\n' || c == '\r' || c == '(' || c == ')' || c == '=') r = ' ';
    m[size_t(c)] = uint8_t(r);
  }
  return m;
}();

// nextchar, caps and getcaps over copies of mdata, msize, mindex and nocaps, which the loop that
// reads a whole field text keeps in registers; the globals are read at the start and written
// back at the end.
struct CapsReader {
  const uint8_t* text = reinterpret_cast<const uint8_t*>(mdata);
  int32_t size = mdata != nullptr ? msize : 0;
  int32_t at = mindex;
  int16_t quoted = nocaps;

  void store() const {
    mindex = at;
    nocaps = quoted;
  }
  // A 0 byte inside the text is dropped wherever it stands, in a field code too, so that only
  // the end of the text reads as 0. Ends: at only moves on, up to size.
  int next() {
    while (at < size && text[at] == 0) ++at;
    if (at >= size) return 0;
    return text[at++];
  }
  int caps(int c) {
    if (c == '"') quoted = static_cast<int16_t>(!quoted);
    if (quoted == 1) return c;
    return kCapsOf[static_cast<uint8_t>(c)];
  }
  int get() {
    const int c = caps(next());
    if (c != ' ' || quoted != 0) return c;
    // Collapse the run of blanks; the character that ends it is put back to be read again.
    // Ends: each read advances until size, where next gives 0, which is no blank.
    int32_t before;
    do {
      before = at;
    } while (caps(next()) == ' ');
    at = before;
    quoted = 0;
    return ' ';
  }
};

// --- Words -------------------------------------------------------------------------------

// The key a keyword table is indexed by: its first, second and fourth characters (as far as the
// word has them), mixed into a byte. The fourth tells apart the words that share a prefix of
// three ("FG_", "BK_", "MON", "TIM"); words of one table that share a key are few.
constexpr uint8_t word_key(const char* word) {
  const auto c0 = static_cast<unsigned char>(word[0]);
  const auto c1 = c0 != 0 ? static_cast<unsigned char>(word[1]) : 0u;
  const auto c2 = c1 != 0 ? static_cast<unsigned char>(word[2]) : 0u;
  const auto c3 = c2 != 0 ? static_cast<unsigned char>(word[3]) : 0u;
  return static_cast<uint8_t>(c0 * 7u + c1 + c3 * 13u);
}

// Where the entries of each key lie in a keyword table: the entry numbers ordered by key (in
// table order among equals), and for each key where its run of them begins; start[k + 1] is
// where it ends.
template <size_t N>
struct word_key_index {
  std::array<uint8_t, N> order{};
  std::array<uint16_t, 257> start{};
};

template <typename Entry, size_t N>
constexpr word_key_index<N> index_by_key(const Entry (&table)[N]) {
  static_assert(N < 256, "entry numbers are bytes");
  word_key_index<N> index{};
  for (const Entry& e : table) ++index.start[word_key(e.word) + 1];
  for (size_t k = 0; k < 256; ++k) index.start[k + 1] += index.start[k];
  std::array<uint16_t, 256> next{};
  for (size_t k = 0; k < 256; ++k) next[k] = index.start[k];
  for (size_t i = 0; i < N; ++i) index.order[next[word_key(table[i].word)]++] = static_cast<uint8_t>(i);
  return index;
}

// Whole-word equality of two terminated strings, written out: the words are a few characters.
inline bool same_word(const char* a, const char* b) {
  while (*a != 0 && *a == *b) ++a, ++b;  // ends at a's terminating 0 at the latest
  return *a == *b;
}

// The entry of a keyword table whose `word` is exactly `word`, or null: keywords are compared
// as whole words, and the first such entry in table order is the one found. Every word of a
// code is tried against table after table, so only the entries that share its key are
// compared, found through an index that the compiler builds.
template <const auto& Table>
const std::remove_reference_t<decltype(Table[0])>* find_word(const char* word) {
  static constexpr auto index = index_by_key(Table);
  const uint8_t k = word_key(word);
  for (uint16_t i = index.start[k]; i < index.start[k + 1u]; ++i) {  // ends: a run of the table
    const auto& e = Table[index.order[i]];
    if (same_word(e.word, word)) return &e;
  }
  return nullptr;
}
