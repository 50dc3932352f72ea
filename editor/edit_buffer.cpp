// The edit buffer: the whole data text in mdata, split into the title box and the body box and
// joined back, files read into it, and strings typed into the body box.
#include "editor/edit_buffer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>
#include <strings.h>

#include "editor/file_io.h"
#include "editor/main_window.h"
#include "editor/status_bar.h"
#include "platform/win.h"

int32_t mdataalloc = 0;
int32_t TitlePlus = 0;
int32_t mdatablock = 0;
text_encoding fileenc = text_encoding::utf8;
void* (*buf_alloc)(size_t bytes) = std::malloc;

namespace {

constexpr const char* kDatSuffix = ".DAT";
constexpr const char* kDefaultFile = "YORV.DAT";

// Takes a new block for the capacity alloc in place of the old one, whose text is lost.
// Returns false and changes nothing when no block can be obtained.
bool buf_replace(int32_t alloc) {
  int32_t bytes = buf_block_size(alloc);
  char* block = static_cast<char*>(buf_alloc(size_t(bytes)));
  if (block == nullptr) return false;
  std::free(mdata);
  mdata = block;
  mdata[0] = 0;
  mdatablock = bytes;
  mdataalloc = alloc;
  return true;
}

// Makes the block hold at least need bytes, keeping the text in it.
bool buf_reserve(int32_t need) {
  if (mdata != nullptr && need <= mdatablock) return true;
  int32_t bytes = buf_block_size(need);
  char* block = static_cast<char*>(buf_alloc(size_t(bytes)));
  if (block == nullptr) return false;
  if (mdata != nullptr) std::memcpy(block, mdata, size_t(mdatablock));
  else block[0] = 0;
  std::free(mdata);
  mdata = block;
  mdatablock = bytes;
  return true;
}

bool is_title_word(const char* word) { return strncasecmp(word, "TITLE", 5) == 0; }

// The title of a title field code whose text runs from word to its closing percent sign: the
// text between the first two double quotes inside the code. A title that the title box could
// not hold back unchanged (too long for it, or holding a line break) is not taken, so that the
// code stays in the body and no text is lost. Returns false when the code has no such title.
bool take_title(const char* word, const char* close) {
  const char* q1 = static_cast<const char*>(std::memchr(word, '"', size_t(close - word)));
  if (q1 == nullptr) return false;
  const char* q2 = static_cast<const char*>(std::memchr(q1 + 1, '"', size_t(close - q1 - 1)));
  if (q2 == nullptr) return false;
  size_t len = size_t(q2 - q1 - 1);
  if (char_count(std::string_view(q1 + 1, len)) > size_t(kTitleBoxMax)) return false;
  if (std::memchr(q1 + 1, '\r', len) != nullptr || std::memchr(q1 + 1, '\n', len) != nullptr)
    return false;
  std::memcpy(TitleCapt, q1 + 1, len);
  TitleCapt[len] = 0;
  return true;
}

// A title character that the title line cannot carry becomes the stand-in, so the title keeps
// its length.
bool title_line_cannot_carry(char c) { return c == '"' || c == '%'; }
char title_line_char(char c) { return title_line_cannot_carry(c) ? kTitleStandIn : c; }

// Lone LF line ends become CR LF, the line end of the body box and of the file format.
// Returns the number of bytes this adds to text of len bytes.
int32_t lone_lf_count(const char* text, int32_t len) {
  int32_t n = 0;
  for (int32_t i = 0; i < len; i++)
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) n++;
  return n;
}

void body_line_ends() {
  int32_t extra = lone_lf_count(mdata, msize);
  if (extra == 0 || !buf_reserve(msize + extra + 1)) return;
  // Works from the end so that every byte moves once, to its final place.
  int32_t to = msize + extra;
  mdata[to] = 0;
  for (int32_t from = msize - 1; from >= 0; from--) {
    char c = mdata[from];
    mdata[--to] = c;
    if (c == '\n' && (from == 0 || mdata[from - 1] != '\r')) mdata[--to] = '\r';
  }
  msize += extra;
}

void show_load_error(const std::string& text) {
  MessageBox(mhW, text.c_str(), szTitle, MB_OK | MB_ICONHAND);
}

std::string load_refusal_text(ReadResult r, const std::string& name, int err,
                              const std::string& detail) {
  switch (r) {
    case ReadResult::TooLarge:
      return "Can't open " + name + ": the file is larger than 16 MiB.";
    case ReadResult::ZeroByte:
      return "Can't open " + name + ": the file holds a zero byte, which a text cannot hold.";
    case ReadResult::NotRegular:
      return "Can't open " + name + ": it is " + detail + ", not a regular file.";
    case ReadResult::NotOpened:
      return "Can't open " + name + ": " + detail + ".";
    default:
      return "Can't read " + name + ": " + std::strerror(err) + ".";
  }
}

int32_t file_block_size(int32_t size) { return buf_block_size(size + kFileReserve); }

// A file that is not UTF-8 is read as Windows-1252: its block gives way to one holding the text
// in UTF-8. Returns false, the block released, when there is no memory for it.
bool take_encoding(char** block, int32_t* size) {
  fileenc = encoding_of(std::string_view(*block, size_t(*size)));
  if (fileenc == text_encoding::utf8) return true;
  const std::string text = to_utf8(std::string_view(*block, size_t(*size)), fileenc);
  std::free(*block);
  *block = nullptr;
  if (text.size() > size_t(kMaxTextBytes)) return false;
  *size = int32_t(text.size());
  *block = static_cast<char*>(buf_alloc(size_t(file_block_size(*size))));
  if (*block == nullptr) return false;
  std::memcpy(*block, text.data(), text.size() + 1);
  return true;
}

// Takes a file that was read whole: the block becomes mdata, the name becomes filename.
void take_file(char* block, int32_t size, const std::string& name) {
  std::free(mdata);
  mdata = block;
  mdatablock = file_block_size(size);
  mdataalloc = size + kFileReserve;
  msize = size;
  std::snprintf(filename, kFilenameSize, "%s", name.c_str());
  show_main_title();
}

// Loads one candidate name: kReadMissing when nothing of that name exists (try the next one),
// else the result of taking it.
int load_candidate(const std::string& name) {
  char* block = nullptr;
  int32_t size = 0;
  int err = 0;
  std::string detail;
  ReadResult r = read_whole_file(name.c_str(), kMaxTextBytes, buf_alloc, file_block_size,
                                 &block, &size, &err, &detail);
  if (r == ReadResult::Missing) return kReadMissing;
  if (r == ReadResult::NoMemory) {
    show_load_error("Unable to allocate memory");
    return kReadNoMemory;
  }
  if (r == ReadResult::Ok && size + lone_lf_count(block, size) > kMaxTextBytes) {
    std::free(block);
    show_load_error("Can't open " + name +
                    ": with its line ends made CR LF the text would be larger than 16 MiB.");
    return kReadRefused;
  }
  if (r != ReadResult::Ok) {
    show_load_error(load_refusal_text(r, name, err, detail));
    return kReadRefused;
  }
  const text_encoding was = fileenc;
  if (!take_encoding(&block, &size)) {
    fileenc = was;
    show_load_error("Unable to allocate memory");
    return kReadNoMemory;
  }
  take_file(block, size, name);
  return kReadOk;
}

// The name with the extension ".DAT" in any case: the first such file in the name's folder in
// byte order (so ".DAT" before ".Dat" before ".dat"), or the name with ".DAT" when there is none.
std::string dat_name(const std::string& base) {
  const size_t slash = base.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : base.substr(0, slash + 1);
  const std::string stem = slash == std::string::npos ? base : base.substr(slash + 1);
  const std::string want = stem + kDatSuffix;
  std::string best;
  if (DIR* dir = opendir(folder.c_str())) {
    // Ends: readdir passes over each entry of the folder once.
    while (const dirent* e = readdir(dir)) {
      const std::string entry = e->d_name;
      if (entry.size() == want.size() && entry.compare(0, stem.size(), stem) == 0 &&
          strcasecmp(entry.c_str() + stem.size(), kDatSuffix) == 0 && (best.empty() || entry < best))
        best = entry;
    }
    closedir(dir);
  }
  if (best.empty()) return base + kDatSuffix;
  return slash == std::string::npos ? best : folder + best;
}

}  // namespace

int32_t buf_block_size(int32_t alloc) { return (alloc / kBufGrain + 1) * kBufGrain; }

int buf_set_text(const char* text) {
  int32_t len = int32_t(std::strlen(text));
  int32_t alloc = len < kNewAlloc ? kNewAlloc : len + kNewAlloc;
  if (!buf_replace(alloc)) return 0;
  std::memcpy(mdata, text, size_t(len) + 1);
  msize = len;
  fileenc = text_encoding::utf8;
  return 1;
}

void buf_release() {
  std::free(mdata);
  mdata = nullptr;
  mdatablock = 0;
}

// The text is compacted in one pass (w writes, r reads ahead of it), so that a text of many
// title codes costs no more than one of a few.
void StripEditData() {
  TitleCapt[0] = 0;
  if (mdata == nullptr) return;
  char* w = mdata;
  char* r = mdata;
  // Ends: every round moves r past the closing percent sign of one code.
  while (char* open = std::strchr(r, '%')) {
    char* word = open + 1;
    while (*word == ' ') word++;
    char* close = std::strchr(word, '%');
    // A code without a closing percent sign runs to the end of the text and is never removed:
    // whatever follows its title would go with it.
    if (close == nullptr) break;
    char* keep_end = (is_title_word(word) && take_title(word, close)) ? open : close + 1;
    std::memmove(w, r, size_t(keep_end - r));
    w += keep_end - r;
    r = close + 1;
  }
  size_t rest = std::strlen(r);
  std::memmove(w, r, rest + 1);
  msize = int32_t(w - mdata) + int32_t(rest);
}

void SetEditData() {
  StripEditData();
  if (mdata != nullptr) body_line_ends();
  SetWindowText(hEditWnd, mdata != nullptr ? mdata : "");
  SetWindowText(hTitleWnd, TitleCapt);
}

// The title box's text, cut to kTitleBoxMax characters.
std::string title_box_text() {
  std::string title(size_t(GetWindowTextLength(hTitleWnd)) + 1, '\0');
  title.resize(size_t(GetWindowText(hTitleWnd, title.data(), int(title.size()))));
  title.resize(bytes_of_chars(title, size_t(kTitleBoxMax)));
  return title;
}

int AddEditData() {
  const std::string title = title_box_text();
  std::memcpy(TitleCapt, title.data(), title.size());
  TitleCapt[title.size()] = 0;
  if (TitleCapt[0] == 0) std::strcpy(TitleCapt, " ");
  for (char* c = TitleCapt; *c != 0; c++) *c = title_line_char(*c);
  char line[kTitleLineMax + 1];
  int len = std::snprintf(line, sizeof line, "%s%s%s", kTitleLineHead, TitleCapt, kTitleLineTail);
  int32_t body = mdata != nullptr ? int32_t(std::strlen(mdata)) : 0;
  if (!buf_reserve(body + len + 1)) return 0;
  TitlePlus = len;
  std::memmove(mdata + TitlePlus, mdata, size_t(body) + 1);
  std::memcpy(mdata, line, size_t(TitlePlus));
  return 1;
}

int GetEditData() {
  int32_t n = GetWindowTextLength(hEditWnd);
  if (n > kMaxTextBytes) return 0;
  if (n + kJoinReserve > mdataalloc || mdata == nullptr) {
    if (!buf_replace(n + kJoinGrow)) return 0;
  }
  GetWindowText(hEditWnd, mdata, mdataalloc);
  if (!AddEditData()) return 0;
  msize = int32_t(std::strlen(mdata));
  return 1;
}

int32_t EditDataSize() {
  // An empty title is joined as one blank.
  std::string title = title_box_text();
  if (title.empty()) title = " ";
  const int32_t frame = int32_t(std::strlen(kTitleLineHead) + std::strlen(kTitleLineTail));
  const int32_t body = GetWindowTextLength(hEditWnd);
  if (fileenc == text_encoding::utf8) return frame + int32_t(title.size()) + body;
  std::string text(size_t(body) + 1, '\0');
  text.resize(size_t(GetWindowText(hEditWnd, text.data(), int(text.size()))));
  const int64_t in_file = size_in(title + text, fileenc);
  // A text the file's encoding cannot hold is saved in UTF-8, if at all.
  return frame + int32_t(in_file >= 0 ? in_file : int64_t(title.size() + text.size()));
}

bool saved_bytes(std::string* out) {
  const std::string_view text(mdata != nullptr ? mdata : "");
  if (from_utf8(text, fileenc, out)) return true;
  const std::string question = std::string("The text holds characters that ") +
                               encoding_name(fileenc) + ", the file's encoding, has not.\n" +
                               "Save it as UTF-8?";
  if (MessageBox(mhW, question.c_str(), szTitle, MB_YESNO | MB_ICONQUESTION) != IDYES) return false;
  fileenc = text_encoding::utf8;
  out->assign(text);
  status_show_size();
  return true;
}

bool title_box_changed() {
  std::string title(size_t(GetWindowTextLength(hTitleWnd)) + 1, '\0');
  title.resize(size_t(GetWindowText(hTitleWnd, title.data(), int(title.size()))));
  if (std::none_of(title.begin(), title.end(), title_line_cannot_carry)) return false;
  DWORD start = 0, end = 0;
  SendMessage(hTitleWnd, EM_GETSEL, WPARAM(&start), LPARAM(&end));
  const char stand_in[] = {kTitleStandIn, 0};
  // The stand-in is one byte, as the quote and the percent sign are: no offset moves.
  for (size_t at = 0; at < title.size(); ++at) {
    if (!title_line_cannot_carry(title[at])) continue;
    SendMessage(hTitleWnd, EM_SETSEL, WPARAM(at), LPARAM(at + 1));
    SendMessage(hTitleWnd, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(stand_in));
  }
  SendMessage(hTitleWnd, EM_SETSEL, WPARAM(start), LPARAM(end));
  status_note(kTitleCharsNote);
  return true;
}

int fileread(DefaultFile fallback) {
  const std::string base = filename;
  const std::string candidates[] = {
      base, dat_name(base), fallback == DefaultFile::Tried ? kDefaultFile : ""};
  for (const std::string& name : candidates) {
    // A name that filename cannot hold is not tried: it could not be saved back under itself.
    if (name.empty() || name.size() >= size_t(kFilenameSize)) continue;
    int r = load_candidate(name);
    if (r != kReadMissing) return r;
  }
  return kReadMissing;
}

void box_refused() {
  MessageBeep(0);
  // The body's limit is far beyond any text the display reads: the title's is the one met.
  std::string title(size_t(GetWindowTextLength(hTitleWnd)) + 1, '\0');
  title.resize(size_t(GetWindowText(hTitleWnd, title.data(), int(title.size()))));
  if (char_count(title) >= size_t(kTitleBoxMax)) status_note(kTitleFullNote);
}

void PostEditString(const char* s) {
  const size_t n = std::strlen(s);
  // Ends: every round takes one character, at least one byte.
  for (size_t i = 0; i < n;) {
    int len = 1;
    const char32_t c = char_at(s + i, n - i, &len);
    SendMessage(hEditWnd, WM_CHAR, WPARAM(c), 0);
    i += size_t(len);
  }
}
