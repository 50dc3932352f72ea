// Characters of text held as bytes: UTF-8, and Windows-1252 for the files that are not valid
// UTF-8. Every conversion between characters and bytes, and the width of a character in cells.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The encoding a data text's bytes are read in. Valid UTF-8 is read as UTF-8; anything else as
// Windows-1252, which gives every byte a character of its own, so that encoding the characters
// back gives every byte that was read.
enum class text_encoding : uint8_t { utf8, cp1252 };

// "UTF-8" or "Windows-1252", as the status bar names it.
const char* encoding_name(text_encoding enc);

// The encoding the bytes are read in: utf8 when they are valid UTF-8 (ASCII is), else cp1252.
text_encoding encoding_of(std::string_view bytes);

// Whether the bytes are valid UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
bool is_valid_utf8(std::string_view bytes);

// The Unicode character of a Windows-1252 byte. The five bytes the code page leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) stand for the control characters of their own value.
char32_t cp1252_char(uint8_t byte);

// The character at s (n > 0 bytes there) and its length in bytes: a valid UTF-8 sequence, or
// else one byte, read as Windows-1252. Text in the program is UTF-8; a byte of anything else
// still shows as the character that file most likely meant.
char32_t char_at(const char* s, size_t n, int* len);

// The length in bytes of the character at s (n > 0 bytes there), as char_at reads it.
int char_len(const char* s, size_t n);

// How many characters the bytes hold, as char_at reads them.
size_t char_count(std::string_view bytes);

// The bytes of the first `chars` characters of s (all of s when it holds fewer).
size_t bytes_of_chars(std::string_view s, size_t chars);

// The start of the character that holds the byte at `at` (at itself when a character starts
// there, or at is s.size()): where s may be cut without cutting a character.
size_t char_start(std::string_view s, size_t at);

// Appends the UTF-8 form of c.
void append_utf8(std::string& out, char32_t c);

// Text in the program's form, UTF-8, from bytes read in enc (UTF-8 bytes are taken as they are).
std::string to_utf8(std::string_view bytes, text_encoding enc);

// UTF-8 text in the bytes of enc. Returns false, with out holding what it could, when a
// character has no byte in enc.
bool from_utf8(std::string_view text, text_encoding enc, std::string* out);

// The bytes the UTF-8 text takes in enc, or -1 when a character has none there.
int64_t size_in(std::string_view text, text_encoding enc);

// Cells a character takes on a character screen: 2 for the wide characters of East Asian
// scripts and the emoji, 1 for every other.
int cell_width(char32_t c);
