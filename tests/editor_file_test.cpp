// Data files through the whole editor: the loader's fallbacks, refused and hostile files, the
// byte-exact round trip, line ends, the start-up file, and saves that fail without harm.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "editor/edit_buffer.h"
#include "editor/file_io.h"
#include "editor/main_window.h"
#include "platform/headless/headless.h"
#include "preview/preview_pane.h"
#include "support/editor_harness.h"

namespace {

// Drives the editor's Open, Save and Save as commands on the headless backend and compares the
// text boxes, the editor's globals and the files on disk with what is expected. A test first
// queues the file dialogs and message boxes it expects, then sends the command, because the
// command answers its dialogs from that queue. Cases where something is refused take a Snapshot
// before the command and compare it afterwards. Failures are produced by swapping calls in
// file_ops or replacing buf_alloc, both of them globals that have to be put back. The StartFile
// tests stand outside the fixture, since they launch the editor themselves with their own command
// line.
const std::string kApp = harness::kAppName;
// When loaded, the title box gets Simple and the body keeps everything behind the closing percent
// sign, so the body box starts with a line end: "\r\nHello\r\n".
const std::string kSimple = "% Title \"Simple\" DOSF%\r\nHello\r\n";

// Starts a fresh editor for each test and checks at the end that the headless backend recorded no
// failure.
class FileTest : public ::testing::Test {
 protected:
  void SetUp() override { harness::start_editor(); }
  // Runs even when an ASSERT left the test early, so a replaced file call or allocator does not
  // leak into the next test.
  void TearDown() override {
    file_ops = kSystemFileOps;
    buf_alloc = std::malloc;
    // The streamed message is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(headless::failures().empty()) << headless::failures().front();
  }

  // Opens path through the Open command, answering No to the unsaved-changes question; a
  // message that the load shows is expected to contain message.
  static void open(const std::string& path, const char* message = nullptr) {
    // The question comes up only while isdirty is set. It is queued first because it precedes the
    // file dialog, and any message of the load follows both.
    if (isdirty) headless::expect_message_box(IDNO, "Save current file first?");
    headless::expect_open_file(path);
    if (message) headless::expect_message_box(IDOK, message);
    harness::command(IDM_OPEN);
  }
  // Saves under a name through Save as; likewise for a message.
  static void save_as(const std::string& path, const char* message = nullptr) {
    // An empty path stands for Cancel. No answer to the replace question is queued here, so a test
    // that picks an existing file scripts its dialogs itself.
    headless::expect_save_file(path);
    if (message) headless::expect_message_box(IDOK, message);
    harness::command(IDM_SAVEAS);
  }
  static void save(const char* message = nullptr) {
    if (message) headless::expect_message_box(IDOK, message);
    harness::command(IDM_SAVE);
  }
  // Changes the text as typing and the next tick do.
  static void edit_body(const std::string& text) {
    // Typing goes in at the caret and changes the box alone; the tick then takes the text over and
    // sets isdirty, which the tests rely on before saving.
    headless::type(hEditWnd, text);
    harness::tick();
  }
  static std::string last_message() {
    const auto& boxes = headless::message_boxes();
    // With no box shown yet this gives an empty string, so a comparison fails cleanly instead of
    // reading back() of an empty list.
    return boxes.empty() ? std::string() : boxes.back().text;
  }
  // Files in the folder other than the named ones: a temporary file left behind shows here.
  std::vector<std::string> stray_files(const std::vector<std::string>& known) const {
    std::vector<std::string> out;
    // Looks at the folder itself and does not descend into subfolders.
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
      std::string name = e.path().filename().string();
      if (std::find(known.begin(), known.end(), name) == known.end()) out.push_back(name);
    }
    return out;
  }

  // GoogleTest builds a new fixture object for each test, so files of one test are not seen by
  // another.
  harness::TempDir dir;
};

// Everything the user can see of the text, to show that a refused action changed nothing.
struct Snapshot {
  std::string body, title, caption, name;
  int16_t dirty;
  static Snapshot take() {
    // The filename global is copied into a std::string, so a later load that overwrites the global
    // does not alter a snapshot taken earlier.
    return {harness::body_text(), harness::title_text(), harness::main_caption(), filename,
            isdirty};
  }
  // Compares member by member, so a field added to the struct is covered without further work.
  bool operator==(const Snapshot&) const = default;
};

// Runs a test body with the current directory set to a folder.
class InFolder {
 public:
  // The old folder is read in the initializer, before the body changes it.
  explicit InFolder(const std::string& path) : old_(std::filesystem::current_path()) {
    std::filesystem::current_path(path);
  }
  // A local InFolder is destroyed before the temporary folder it points into, as that one is
  // declared earlier or belongs to the fixture; the process has then left the folder by the time
  // its TempDir goes.
  ~InFolder() { std::filesystem::current_path(old_); }

 private:
  std::filesystem::path old_;
};

// --- Loading ---------------------------------------------------------------------------------

TEST_F(FileTest, OpenSplitsTheFileIntoTheBoxes) {
  std::string path = dir.write("a.DAT", kSimple);
  open(path);
  EXPECT_EQ(harness::title_text(), "Simple");
  EXPECT_EQ(harness::body_text(), "\r\nHello\r\n");
  EXPECT_EQ(std::string(filename), path);
  EXPECT_EQ(harness::main_caption(), harness::titled(path));
  EXPECT_EQ(isdirty, 0);
  EXPECT_EQ(bInit, 1);
  // ASSERT rather than EXPECT, because the next line indexes the list.
  ASSERT_EQ(headless::file_dialogs().size(), 1u);
  const OPENFILENAME ofn = headless::file_dialogs()[0];
  EXPECT_EQ(ofn.lStructSize, 72u);
  EXPECT_EQ(ofn.Flags, DWORD(0x1800));
  EXPECT_EQ(ofn.nMaxFile, DWORD(kFilenameSize));
  EXPECT_EQ(ofn.hwndOwner, harness::preview_pane());
  // A dialog filter is a list of zero-terminated strings, so the conversion to std::string stops
  // after the first one and compares just the description.
  EXPECT_EQ(std::string(ofn.lpstrFilter), "Yorvane Data Files (*.DAT)");
}

TEST_F(FileTest, LoaderTriesTheNameWithDatAppended) {
  // No file called plain "days" exists, so the loader has to go on to days.DAT, and filename must
  // hold the name that was really opened.
  std::string base = dir.file("days");
  dir.write("days.DAT", kSimple);
  open(base);
  EXPECT_EQ(std::string(filename), base + ".DAT");
  EXPECT_EQ(harness::main_caption(), harness::titled(base + ".DAT"));
  EXPECT_EQ(harness::title_text(), "Simple");
}

TEST_F(FileTest, LoaderFallsBackToTheDefaultFileInTheCurrentFolder) {
  dir.write("YORV.DAT", "% Title \"Default\" DOSF%\r\nD\r\n");
  // The default file is looked up by its bare name, so it is found only with the current folder
  // set here; filename then holds that bare name without a path.
  InFolder here(dir.path());
  open(dir.file("missing"));
  EXPECT_EQ(std::string(filename), "YORV.DAT");
  EXPECT_EQ(harness::title_text(), "Default");
}

TEST_F(FileTest, NothingToOpenSaysSoAndChangesNothing) {
  // Moves to a folder without a YORV.DAT, so that the fallback to the default file fails too.
  InFolder here(dir.path());
  std::string path = dir.write("keep.DAT", kSimple);
  open(path);
  edit_body("old words");
  Snapshot before = Snapshot::take();
  open(dir.file("missing"), "No such file or directory");
  // The message quotes the name that was asked for, not the fallback names tried after it.
  EXPECT_EQ(last_message(), "Can't open " + dir.file("missing") + ": No such file or directory.");
  EXPECT_TRUE(Snapshot::take() == before);
}

TEST_F(FileTest, TheExtensionIsFoundInAnyCase) {
  struct Case {
    std::vector<const char*> files;  // in the folder
    const char* opened;              // the one "days" opens
  };
  // The order of preference shows in the rows: the name as given wins over any extension, and the
  // exact .DAT wins over other spellings of it. With days.dat and days.DAT side by side, days.DAT
  // opens.
  const Case cases[] = {
      {{"days.dat"}, "days.dat"},
      {{"days.Dat"}, "days.Dat"},
      {{"days.dat", "days.DAT"}, "days.DAT"},
      {{"days", "days.dat"}, "days"},
      {{"Days.dat"}, nullptr},  // the name itself keeps its case
  };
  for (const Case& c : cases) {
    harness::TempDir d;
    // Each file carries its own name as its title, so the title box tells which one was loaded.
    for (const char* f : c.files) d.write(f, std::string("% Title \"") + f + "\" DOSF%\r\n");
    SCOPED_TRACE(c.files.back());
    // The row that opens nothing comes last and must leave the name loaded by the row before it.
    const std::string before = filename;
    open(d.file("days"), c.opened ? nullptr : "No such file or directory");
    EXPECT_EQ(std::string(filename), c.opened ? d.file(c.opened) : before);
    if (c.opened) {
      EXPECT_EQ(harness::title_text(), c.opened);
    }
  }
}

// A path of length characters under the folder: nested folders of 200-character names, then a
// file name that makes up the rest.
std::string deep_path(const harness::TempDir& d, size_t length) {
  std::string path = d.path();
  // The loop goes on while more than 222 characters are left and takes 201 each time, so 22 to 222
  // remain when it has run. From a folder path of 20 characters to a length of 300, 280 are left,
  // one folder is added, and 79 remain. The folder path must be shorter than length, as the
  // subtraction is unsigned.
  while (length - path.size() > 1 + 200 + 1 + 20) {
    path += "/" + std::string(200, 'f');
    std::filesystem::create_directory(path);
  }
  // One character goes to the slash. In the example above, 79 left makes a name of 78: 74 times n
  // and then .DAT.
  const size_t name = length - path.size() - 1;
  return path + "/" + std::string(name - 4, 'n') + ".DAT";
}

TEST_F(FileTest, LongPathsOpenAndSaveThroughTheDialogs) {
  // The longest length that fits is kFilenameSize - 1, as the buffer also needs its terminating
  // zero.
  for (size_t length : {size_t(300), size_t(kFilenameSize - 1)}) {
    SCOPED_TRACE(length);
    harness::TempDir d;
    const std::string path = deep_path(d, length);
    ASSERT_EQ(path.size(), length);
    harness::write_file(path, kSimple);
    open(path);
    EXPECT_EQ(std::string(filename), path);
    EXPECT_EQ(harness::main_caption(), harness::titled(path));
    EXPECT_EQ(harness::title_text(), "Simple");
    edit_body("x");
    save();
    // After a load the caret is at the start of the body, so the typed x lands directly behind the
    // title line's percent sign.
    EXPECT_EQ(harness::read_file(path), "% Title \"Simple\" DOSF%x\r\nHello\r\n");
    // Takes off the last n together with .DAT, five characters, and puts five back, so the new
    // path has the same length and still fits.
    const std::string other = path.substr(0, path.size() - 5) + "2.DAT";
    save_as(other);
    EXPECT_EQ(std::string(filename), other);
    EXPECT_EQ(harness::read_file(other), harness::read_file(path));
  }
}

// Names that exist but cannot be read: each says why, and the text stays.
struct UnreadableName {
  const char* what;
  // A plain function pointer, which the lambdas in the table can become because they capture
  // nothing; the folder is therefore passed in.
  std::string (*make)(const harness::TempDir&);  // returns the name to open
  std::string message;                           // the message after "Can't open NAME: "
};

TEST_F(FileTest, NamesThatCannotBeOpenedSayWhy) {
  const UnreadableName cases[] = {
      {"a symbolic link loop",
       [](const harness::TempDir& d) {
         // The two links point at each other, so following either one never reaches a file.
         std::filesystem::create_symlink(d.file("b.DAT"), d.file("a.DAT"));
         std::filesystem::create_symlink(d.file("a.DAT"), d.file("b.DAT"));
         return d.file("a.DAT");
       },
       "Too many levels of symbolic links."},
      {"a dangling link",
       [](const harness::TempDir& d) {
         // The target is relative, and the expected message quotes it just as the link stores it.
         std::filesystem::create_symlink("gone.DAT", d.file("l.DAT"));
         return d.file("l.DAT");
       },
       "it is a symbolic link to gone.DAT, which does not exist."},
      {"a socket",
       [](const harness::TempDir& d) {
         harness::make_socket(d.file("s.DAT"));
         return d.file("s.DAT");
       },
       "it is a socket, not a regular file."},
  };
  std::string keep = dir.write("keep.DAT", kSimple);
  open(keep);
  edit_body("typed");
  for (const UnreadableName& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = c.make(dir);
    Snapshot before = Snapshot::take();
    // The queued expectation checks only the beginning; the next line compares the whole text,
    // including the reason.
    open(name, "Can't open");
    EXPECT_EQ(last_message(), "Can't open " + name + ": " + c.message);
    EXPECT_TRUE(Snapshot::take() == before);
  }
}

// The message is a fragment that the message box has to contain; the file's path is looked for
// separately.
struct RefusedFile {
  const char* what;
  std::string bytes;
  const char* message;
};

TEST_F(FileTest, RefusedFilesChangeNothing) {
  // The zero-byte row gives an explicit length, as a string made from the plain literal would end
  // at the zero. In the last row the file itself is below the limit, but each line feed becomes
  // two bytes: 16,777,206 of them grow to 33,554,412.
  const RefusedFile cases[] = {
      {"a zero byte", std::string("% Title \"Z\" DOSF%\r\nab\0cd\r\n", 27), "zero byte"},
      {"16 MiB and one byte", std::string(size_t(kMaxTextBytes) + 1, 'x'), "larger than 16 MiB"},
      {"line feeds that would grow past 16 MiB", std::string(size_t(kMaxTextBytes) - 10, '\n'),
       "larger than 16 MiB"},
  };
  std::string keep = dir.write("keep.DAT", kSimple);
  open(keep);
  // Leaves unsaved words in the box, so a refused load that cleared or replaced the text would
  // show in the snapshot.
  edit_body("typed");
  for (const RefusedFile& c : cases) {
    SCOPED_TRACE(c.what);
    std::string path = dir.write("bad.DAT", c.bytes);
    Snapshot before = Snapshot::take();
    open(path, c.message);
    EXPECT_NE(last_message().find(path), std::string::npos);
    EXPECT_TRUE(Snapshot::take() == before);
    // A refused load must leave the editor initialized and usable for the next row.
    EXPECT_EQ(bInit, 1);
  }
}

TEST_F(FileTest, AFolderCannotBeRead) {
  std::filesystem::create_directory(dir.file("sub.DAT"));
  Snapshot before = Snapshot::take();
  // The expected text begins with "Can't read", unlike the "Can't open" shown for names such as a
  // missing file or a socket.
  open(dir.file("sub.DAT"), "Can't read");
  EXPECT_TRUE(Snapshot::take() == before);
}

TEST_F(FileTest, NoMemoryForTheFileKeepsTheOldText) {
  std::string path = dir.write("a.DAT", kSimple);
  Snapshot before = Snapshot::take();
  // Every request through buf_alloc now fails, so the load cannot get a buffer for the file and
  // has to keep the old one.
  buf_alloc = [](size_t) -> void* { return nullptr; };
  open(path, "Unable to allocate memory");
  // Put back at once, so that only the load runs without memory and not the checks after it.
  buf_alloc = std::malloc;
  EXPECT_EQ(last_message(), "Unable to allocate memory");
  EXPECT_TRUE(Snapshot::take() == before);
}

TEST_F(FileTest, AFileOfExactly16MiBOpensAndSavesWhole) {
  std::string text = "% Title \"Big\" DOSF%\r\n";
  // The title line with its line end takes 21 bytes and the closing line end 2, so the filler
  // brings the total to exactly the limit.
  text += std::string(size_t(kMaxTextBytes) - text.size() - 2, 'a') + "\r\n";
  ASSERT_EQ(text.size(), size_t(kMaxTextBytes));
  std::string path = dir.write("big.DAT", text);
  open(path);
  // The 19 bytes are the title line up to its last percent sign; the line end behind it stays with
  // the body.
  EXPECT_EQ(msize + 0, kMaxTextBytes - 19);  // the body alone after the split
  // Saved whole, with a word that the display reads only its beginning.
  save_as(dir.file("big2.DAT"), "The display reads only its first 31,743 bytes.");
  // Compared inside EXPECT_TRUE, so a mismatch does not print two texts of 16 MiB.
  EXPECT_TRUE(harness::read_file(dir.file("big2.DAT")) == text);
}

struct HostileFile {
  const char* what;
  std::string bytes;
  // Equal to the file's text from the first byte behind the title codes, or to the whole file when
  // no quoted title is found.
  std::string body;  // what the body box shows
};

TEST_F(FileTest, HostileFilesOpenWithoutHarm) {
  std::string many;
  for (int i = 0; i < 100000; i++) many += "%WDay%";
  const std::string longcode = "%" + std::string(10000, 'D') + "%";
  std::string titles;
  for (int i = 0; i < 100000; i++) titles += "%Title \"t\"%";
  // A hundred thousand title codes in a row all leave the body, while a title line without quotes
  // stays in it. The field codes stay in the body in every row that has them.
  const HostileFile cases[] = {
      {"a lone percent sign at the end", "% Title \"P\" DOSF%\r\nHalf %", "\r\nHalf %"},
      {"one hundred thousand field codes", "% Title \"M\" DOSF%\r\n" + many, "\r\n" + many},
      {"a field code of 10,000 characters", "% Title \"L\" DOSF%\r\n" + longcode,
       "\r\n" + longcode},
      {"a title line without quotes", "% Title Plain DOSF%\r\nBody\r\n",
       "% Title Plain DOSF%\r\nBody\r\n"},
      {"one hundred thousand title codes", titles + "\r\nEnd", "\r\nEnd"},
      {"only a percent sign", "%", "%"},
      {"an empty file", "", ""},
  };
  for (const HostileFile& c : cases) {
    SCOPED_TRACE(c.what);
    std::string path = dir.write("h.DAT", c.bytes);
    // From the second row on, the text is dirty from the typing below, so open() also queues the
    // No to the save question.
    open(path);
    EXPECT_EQ(std::string(filename), path);
    EXPECT_TRUE(harness::body_text() == c.body);
    headless::type(hEditWnd, "!");
    harness::tick();
    harness::tick();
    // The ticks rebuild the buffer from the boxes. The body starts TitlePlus bytes into it and
    // must match the box again, whatever was loaded.
    EXPECT_TRUE(std::string(mdata + TitlePlus) == harness::body_text());
  }
}

TEST_F(FileTest, ATitleLineWithoutQuotesStaysInTheBody) {
  std::string path = dir.write("q.DAT", "% Title Plain DOSF%\r\nBody\r\n");
  open(path);
  // Without a quoted title nothing is split off: the title box is empty and the whole line can
  // still be edited in the body.
  EXPECT_EQ(harness::title_text(), "");
  EXPECT_EQ(harness::body_text(), "% Title Plain DOSF%\r\nBody\r\n");
}

// --- Saving ----------------------------------------------------------------------------------

TEST_F(FileTest, EveryByteValueComesBackAsItWas) {
  std::string body;
  // Zero is left out because a file with a zero byte is refused. CR and LF are left out because a
  // lone line feed is rewritten as CR LF, which would change the bytes.
  for (int c = 1; c <= 255; c++)
    if (c != '\r' && c != '\n') body += char(c);
  const std::string text = "% Title \"All bytes\" DOSF%\r\n" + body + "\r\nlast line\r\n";
  std::string path = dir.write("all.DAT", text);
  open(path);
  save_as(dir.file("copy.DAT"));
  EXPECT_TRUE(harness::read_file(dir.file("copy.DAT")) == text);
  // Saving once more under the new name must neither add nor lose a byte, for example by writing
  // the title line twice.
  harness::command(IDM_SAVE);
  EXPECT_TRUE(harness::read_file(dir.file("copy.DAT")) == text);
}

TEST_F(FileTest, LineFeedFilesOpenWithTheirLinesAndSaveWithCrLf) {
  std::string path = dir.write("lf.DAT", "% Title \"LF\" DOSF%\nA\nB\n");
  open(path);
  // The line feed behind the title code is converted too, so the body starts with a full CR LF.
  EXPECT_EQ(harness::body_text(), "\r\nA\r\nB\r\n");
  harness::command(IDM_SAVE);
  EXPECT_EQ(harness::read_file(path), "% Title \"LF\" DOSF%\r\nA\r\nB\r\n");
}

TEST_F(FileTest, SaveWritesTheJoinedTextAndClearsTheFlag) {
  std::string path = dir.write("s.DAT", kSimple);
  open(path);
  // Offset 7 is the two positions of the leading line end plus the five letters of Hello.
  headless::set_sel(hEditWnd, 7, 7);  // after "Hello"
  edit_body(" there");
  EXPECT_EQ(isdirty, 1);
  harness::command(IDM_SAVE);
  EXPECT_EQ(harness::read_file(path), "% Title \"Simple\" DOSF%\r\nHello there\r\n");
  EXPECT_EQ(isdirty, 0);
  EXPECT_EQ(harness::main_caption(), harness::titled(path));
}

TEST_F(FileTest, SaveKeepsThePermissionBitsOfTheOldFile) {
  std::string path = dir.write("p.DAT", kSimple);
  // The save puts a new file in the place of the old one, so the bits have to be carried over;
  // they would otherwise come from how the new file was created.
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  open(path);
  edit_body("x");
  harness::command(IDM_SAVE);
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  // The mask drops the file type bits that st_mode also holds.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(FileTest, SaveThroughASymbolicLinkKeepsTheLink) {
  std::string real = dir.write("real.DAT", kSimple);
  std::string link = dir.file("link.DAT");
  std::filesystem::create_symlink(real, link);
  open(link);
  edit_body("x");
  harness::command(IDM_SAVE);
  // Renaming the new file onto the link's own name would turn the link into a regular file; the
  // save has to replace the file the link leads to.
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_NE(harness::read_file(real).find("x"), std::string::npos);
}

TEST_F(FileTest, SaveAsOffersTheCurrentNameOrUntitled) {
  // A cancelled dialog leaves its buffer holding the name it was offered.
  save_as("");
  ASSERT_EQ(headless::file_dialogs().size(), 1u);
  const OPENFILENAME first = headless::file_dialogs()[0];
  EXPECT_EQ(std::string(first.lpstrFile), "UNTITLED.DAT");
  EXPECT_EQ(std::string(first.lpstrDefExt), "DAT");
  EXPECT_EQ(first.Flags, DWORD(0x804));
  EXPECT_EQ(first.hwndOwner, harness::preview_pane());
  // Cancelling must not take the offered UNTITLED.DAT as the current name.
  EXPECT_EQ(std::string(filename), "");
  std::string path = dir.write("o.DAT", kSimple);
  open(path);
  save_as("");
  EXPECT_EQ(std::string(headless::file_dialogs().back().lpstrFile), path);
  EXPECT_EQ(std::string(filename), path);
}

TEST_F(FileTest, SaveAsTakesTheChosenName) {
  std::string path = dir.write("o.DAT", kSimple);
  open(path);
  save_as(dir.file("n.DAT"));
  EXPECT_EQ(std::string(filename), dir.file("n.DAT"));
  // Nothing was edited, so splitting the text at load and joining it at save must give back the
  // same bytes.
  EXPECT_EQ(harness::read_file(dir.file("n.DAT")), kSimple);
}

// An existing file is replaced only on Yes; No shows the dialog again, where another name or
// Cancel can follow. Save to the current file asks nothing.
TEST_F(FileTest, SaveAsOverAnExistingFileAsksFirst) {
  const std::string taken = dir.write("taken.DAT", kSimple);
  edit_body("new words");
  const std::string saved = "% Title \"Title here\" DOSF%new words\r\n";
  // One command runs through all three steps: the taken name, No to replacing it, and the dialog
  // shown again and cancelled.
  headless::expect_save_file(taken);
  headless::expect_message_box(IDNO, taken + " already exists.\nDo you want to replace it?");
  headless::expect_save_file("");
  harness::command(IDM_SAVEAS);
  EXPECT_EQ(headless::message_boxes().back().type, UINT(MB_YESNO | MB_ICONEXCLAMATION));
  EXPECT_EQ(harness::read_file(taken), kSimple);
  EXPECT_EQ(std::string(filename), "");
  EXPECT_EQ(isdirty, 1);

  // The same start, but the second dialog gives a free name, which is saved without another
  // question.
  headless::expect_save_file(taken);
  headless::expect_message_box(IDNO, "already exists");
  headless::expect_save_file(dir.file("free.DAT"));
  harness::command(IDM_SAVEAS);
  EXPECT_EQ(harness::read_file(taken), kSimple);
  EXPECT_EQ(harness::read_file(dir.file("free.DAT")), saved);

  headless::expect_save_file(taken);
  headless::expect_message_box(IDYES, "already exists");
  harness::command(IDM_SAVEAS);
  EXPECT_EQ(harness::read_file(taken), saved);
  EXPECT_EQ(std::string(filename), taken);
  // Counts the boxes so far; the count must not change, as a plain Save over the current file does
  // not ask.
  const size_t asked = headless::message_boxes().size();
  edit_body("+");
  harness::command(IDM_SAVE);
  EXPECT_EQ(headless::message_boxes().size(), asked);
}

TEST_F(FileTest, SaveWithNoNameAsksForOne) {
  edit_body("words");
  // The name is chosen without an extension; the save adds .DAT, and both filename and the file on
  // disk carry it.
  headless::expect_save_file(dir.file("first"));
  harness::command(IDM_SAVE);
  EXPECT_EQ(std::string(filename), dir.file("first.DAT"));
  EXPECT_EQ(harness::read_file(dir.file("first.DAT")), "% Title \"Title here\" DOSF%words\r\n");
  EXPECT_EQ(isdirty, 0);
}

TEST_F(FileTest, ATextThatJoinsPast16MiBIsKeptButNotSaved) {
  std::string path = dir.write("s.DAT", kSimple);
  open(path);
  // The title line adds 22 bytes, so 16,777,206 bytes of body join to at least 16,777,228, past
  // the limit of 16,777,216.
  SetWindowText(hEditWnd, std::string(size_t(kMaxTextBytes) - 10, 'a').c_str());
  // Setting the text from code is not typing, so the flag that makes the next tick take the text
  // over is set by hand.
  bEditModify = 1;
  harness::tick();
  Snapshot before = Snapshot::take();
  save("larger than 16 MiB");
  // A search backwards from position 0 can match only at the beginning, so this tests for a
  // prefix.
  EXPECT_EQ(last_message().rfind("Can't save " + path + ": the text is larger than 16 MiB", 0), 0u);
  EXPECT_EQ(harness::read_file(path), kSimple);
  EXPECT_TRUE(Snapshot::take() == before);
}

TEST_F(FileTest, NoMemoryToJoinTheTextStopsTheSaveAndSaysSo) {
  std::string path = dir.write("m.DAT", kSimple);
  open(path);
  // No tick follows, so the buffer still has the size of the small file and the save itself must
  // enlarge it.
  SetWindowText(hEditWnd, std::string(size_t(kNewAlloc) * 20, 'm').c_str());  // the buffer must grow
  Snapshot before = Snapshot::take();
  buf_alloc = [](size_t) -> void* { return nullptr; };
  save("Unable to allocate memory");
  buf_alloc = std::malloc;
  EXPECT_EQ(last_message(), "Can't save " + path +
                                ": joining the title and the text failed (Unable to allocate "
                                "memory). The file on disk was not changed.");
  EXPECT_EQ(harness::read_file(path), kSimple);
  EXPECT_TRUE(Snapshot::take() == before);
}

struct CreateFailure {
  const char* what;
  // Prepares the obstacle in the folder and returns the name to save under.
  std::string (*path)(const harness::TempDir&);
  std::string message;  // after "Can't save NAME: "
};

TEST_F(FileTest, AFileThatCannotBeCreatedSaysWhy) {
  const CreateFailure cases[] = {
      {"a folder under a file",
       [](const harness::TempDir& d) { return d.write("plain", "x") + "/a.DAT"; },
       "examining the file failed (Not a directory)."},
      {"a folder in place of the file",
       [](const harness::TempDir& d) {
         std::filesystem::create_directory(d.file("dir.DAT"));
         return d.file("dir.DAT");
       },
       "it is a folder, not a regular file, and is left as it is."},
      {"a folder that does not exist",
       [](const harness::TempDir& d) { return d.file("nowhere/a.DAT"); },
       "the folder $/nowhere does not exist."},
  };
  edit_body("unsaved");
  for (const CreateFailure& c : cases) {
    SCOPED_TRACE(c.what);
    Snapshot before = Snapshot::take();
    const std::string path = c.path(dir);
    std::string message = c.message;
    // A dollar sign in the table stands for the temporary folder, whose path is not known until
    // the test runs.
    if (message.find('$') != std::string::npos) message.replace(message.find('$'), 1, dir.path());
    save_as(path, "Can't save");
    ASSERT_FALSE(headless::message_boxes().empty());
    EXPECT_EQ(headless::message_boxes().back().text,
              "Can't save " + path + ": " + message + " The file on disk was not changed.");
    EXPECT_EQ(headless::message_boxes().back().type, UINT(MB_ICONHAND));
    EXPECT_EQ(headless::message_boxes().back().caption, kApp);
    EXPECT_TRUE(Snapshot::take() == before);
  }
}

// Each step of the writer made to fail in turn.
ssize_t failing_write(int, const void*, size_t) { errno = ENOSPC; return -1; }
// Returns zero without setting errno. The save must treat this as a failure, as repeating the call
// would go on forever, and the expected message names an input/output error.
ssize_t writes_nothing(int, const void*, size_t) { return 0; }
int failing_fsync(int) { errno = EIO; return -1; }
// Really closes the descriptor, so none stays open after the test, and sets errno afterwards
// because close may change it.
int failing_close(int fd) { ::close(fd); errno = EIO; return -1; }
// Takes a folder descriptor before each name, like renameat.
int failing_rename(int, const char*, int, const char*) { errno = EXDEV; return -1; }

struct StepFailure {
  const char* what;
  void (*fail)(FileOps&);  // replaces one call
  const char* message;
};

TEST_F(FileTest, AFailedStepLeavesTheOldFileAndNoTemporaryFile) {
  const StepFailure cases[] = {
      {"write", [](FileOps& o) { o.write = failing_write; },
       "writing failed (No space left on device)"},
      {"write of nothing", [](FileOps& o) { o.write = writes_nothing; },
       "writing failed (Input/output error)"},
      {"flush", [](FileOps& o) { o.fsync = failing_fsync; },
       "flushing to disk failed (Input/output error)"},
      {"close", [](FileOps& o) { o.close = failing_close; },
       "closing the new file failed (Input/output error)"},
      {"rename", [](FileOps& o) { o.rename = failing_rename; },
       "the new file could not replace the old one (Invalid cross-device link)"},
  };
  std::string path = dir.write("old.DAT", kSimple);
  open(path);
  edit_body("new words");
  // Since no save succeeds, the text stays dirty and every row tries to write the same edited
  // text.
  for (const StepFailure& c : cases) {
    SCOPED_TRACE(c.what);
    Snapshot before = Snapshot::take();
    c.fail(file_ops);
    save(c.message);
    // Put back before the next row, so that one step fails at a time.
    file_ops = kSystemFileOps;
    EXPECT_NE(last_message().find(path), std::string::npos);
    EXPECT_EQ(harness::read_file(path), kSimple);
    EXPECT_TRUE(stray_files({"old.DAT"}).empty());
    EXPECT_TRUE(Snapshot::take() == before);
  }
}

TEST_F(FileTest, AFailedSaveAsKeepsTheOldName) {
  std::string path = dir.write("old.DAT", kSimple);
  open(path);
  edit_body("more");
  file_ops.rename = failing_rename;
  save_as(dir.file("other.DAT"), "could not replace");
  // The chosen name may become the current one only after the file is written; otherwise the next
  // Save would go to a file that does not exist.
  EXPECT_EQ(std::string(filename), path);
  EXPECT_FALSE(harness::file_exists(dir.file("other.DAT")));
  EXPECT_EQ(isdirty, 1);
}

ssize_t one_byte_at_a_time(int fd, const void* data, size_t len) {
  // Reports the one byte it wrote, so the writer has to go on from the returned count. The 32
  // bytes expected below take at least 32 calls.
  return ::write(fd, data, len > 0 ? 1 : 0);
}

TEST_F(FileTest, ShortWritesThatMakeProgressStillSaveEverything) {
  std::string path = dir.write("s.DAT", kSimple);
  open(path);
  edit_body("x");
  file_ops.write = one_byte_at_a_time;
  harness::command(IDM_SAVE);
  EXPECT_EQ(harness::read_file(path), "% Title \"Simple\" DOSF%x\r\nHello\r\n");
  EXPECT_EQ(isdirty, 0);
}

// --- The folder for the backups of saves in place ----------------------------------------------

// Sets an environment variable for the life of the object (nullptr: unset), then puts it back.
class EnvSetting {
 public:
  EnvSetting(const char* name, const char* value) : name_(name) {
    // The value is copied before the variable is changed, because setenv may invalidate the
    // pointer that getenv returned.
    const char* was = std::getenv(name);
    // Tells an unset variable from an empty one, so that the destructor restores the right state.
    had_ = was != nullptr;
    if (had_) was_ = was;
    if (value != nullptr) setenv(name, value, 1);
    else unsetenv(name);
  }
  ~EnvSetting() {
    if (had_) setenv(name_, was_.c_str(), 1);
    else unsetenv(name_);
  }
  // A copy would restore the variable a second time, possibly over a newer setting.
  EnvSetting(const EnvSetting&) = delete;
  EnvSetting& operator=(const EnvSetting&) = delete;

 private:
  // Keeps the pointer, not a copy, so the name must outlive the object; the callers pass string
  // literals.
  const char* name_;
  bool had_ = false;
  std::string was_;
};

struct CacheSetting {
  const char* cache_home;  // XDG_CACHE_HOME; nullptr: unset
  const char* home;        // HOME; nullptr: unset
  std::string folder;
};

TEST(BackupFolder, IsTheCacheFolderOfTheUser) {
  // Supplies the expected home folder for the rows where HOME is empty or unset.
  const passwd* pw = getpwuid(getuid());
  ASSERT_NE(pw, nullptr);
  // An absolute XDG_CACHE_HOME is used as it is. A relative, empty or unset one gives way to
  // .cache under HOME, and an empty or unset HOME gives way to the home folder in the user
  // database.
  const CacheSetting cases[] = {
      {"/c/cache", "/h", "/c/cache/yorvane"},
      {"relative/cache", "/h", "/h/.cache/yorvane"},
      {"", "/h", "/h/.cache/yorvane"},
      {nullptr, "/h", "/h/.cache/yorvane"},
      {nullptr, "", std::string(pw->pw_dir) + "/.cache/yorvane"},
      {nullptr, nullptr, std::string(pw->pw_dir) + "/.cache/yorvane"},
  };
  for (const CacheSetting& c : cases) {
    SCOPED_TRACE(std::string(c.cache_home ? c.cache_home : "(unset)") + ", " +
                 (c.home ? c.home : "(unset)"));
    // Both settings end with each round, so the rows do not affect one another.
    const EnvSetting cache("XDG_CACHE_HOME", c.cache_home);
    const EnvSetting home("HOME", c.home);
    EXPECT_EQ(backup_folder(), c.folder);
  }
}

// --- The start-up file -----------------------------------------------------------------------

TEST(StartFile, TheCommandLineNameOpensAfterTheWindowIsBuilt) {
  harness::TempDir dir;
  std::string path = dir.write("start.DAT", kSimple);
  // The spaces around the name must be trimmed, or no file of that name would be found.
  harness::start_editor(("  " + path + " ").c_str());
  EXPECT_EQ(std::string(filename), path);
  EXPECT_EQ(harness::title_text(), "Simple");
  EXPECT_EQ(harness::main_caption(), harness::titled(path));
  EXPECT_EQ(isdirty, 0);
}

TEST(StartFile, WinMainBuildsOpensPaintsAndReturnsTheQuitCode) {
  harness::TempDir dir;
  std::string path = dir.write("start.DAT", kSimple);
  // Only resets the state, because WINMAIN builds the window and opens the file itself.
  harness::reset_all();
  EXPECT_EQ(WINMAIN(nullptr, nullptr, path.c_str(), SW_SHOWNORMAL), 0);
  EXPECT_EQ(std::string(filename), path);
  bool label = false;
  // Looks for the label among everything drawn, which shows that the main window was painted
  // before WINMAIN returned.
  for (const auto& r : headless::text_outs()) label = label || (r.hwnd == mhW && r.text == "Title: ");
  EXPECT_TRUE(label);
}

TEST(StartFile, NoNameStartsOnTheNewText) {
  harness::start_editor("");
  EXPECT_EQ(std::string(filename), "");
  EXPECT_EQ(harness::title_text(), "Title here");
  EXPECT_EQ(harness::main_caption(), harness::titled("UNTITLED"));
  EXPECT_TRUE(headless::message_boxes().empty());
}

TEST(StartFile, ANameLongerThanTheSystemsPathLimitIsRefused) {
  std::string name(size_t(kFilenameSize), 'L');
  // Resetting and launching are separate steps here, so that the expected message can be queued
  // between them; it comes up during the launch.
  harness::reset_all();
  headless::expect_message_box(IDOK, "at most 4095 characters");
  harness::launch(name.c_str());
  ASSERT_EQ(headless::message_boxes().size(), 1u);
  // An overlong name is dropped altogether, not cut to fit, and the editor starts on the new text.
  EXPECT_EQ(std::string(filename), "");
  EXPECT_EQ(harness::title_text(), "Title here");
}

TEST(StartFile, ALongPathOpensAtStartUp) {
  harness::TempDir dir;
  const std::string path = deep_path(dir, 300);
  harness::write_file(path, kSimple);
  harness::start_editor(path.c_str());
  EXPECT_EQ(std::string(filename), path);
  EXPECT_EQ(harness::main_caption(), harness::titled(path));
  EXPECT_TRUE(headless::message_boxes().empty());
}

TEST(StartFile, TheExtensionIsFoundInAnyCase) {
  harness::TempDir dir;
  const std::string path = dir.write("christmas.dat", kSimple);
  harness::start_editor(dir.file("christmas").c_str());
  EXPECT_EQ(std::string(filename), path);
  EXPECT_EQ(harness::title_text(), "Simple");
}

TEST(StartFile, AMissingNameSaysSoAndStartsANewTextOfThatName) {
  harness::TempDir dir;
  // The default file is there to show that start-up does not fall back to it, unlike the Open
  // command with a missing name.
  dir.write("YORV.DAT", "% Title \"Default\" DOSF%\r\n");
  InFolder here(dir.path());
  harness::reset_all();
  headless::expect_message_box(IDOK, "No such file or directory");
  harness::launch("nothing-here");
  ASSERT_EQ(headless::message_boxes().size(), 1u);
  EXPECT_EQ(headless::message_boxes()[0].text,
            "Can't open nothing-here: No such file or directory. A new text named nothing-here "
            "is started; Save writes it there.");
  EXPECT_EQ(harness::main_caption(), harness::titled("nothing-here"));
  EXPECT_EQ(std::string(filename), "nothing-here");
  EXPECT_EQ(harness::title_text(), "Title here");
  // Taking the name over does not count as a change; the text becomes dirty only with the typing
  // below.
  EXPECT_EQ(isdirty, 0);
  headless::type(hEditWnd, "new");
  harness::tick();
  harness::command(IDM_SAVE);
  // Save uses the name exactly as given, without adding .DAT, and the relative name leads into the
  // temporary folder because that is the current one.
  EXPECT_EQ(harness::read_file(dir.file("nothing-here")), "% Title \"Title here\" DOSF%new\r\n");
  EXPECT_EQ(isdirty, 0);
}

}  // namespace
