// Unsaved work through the end of a session on the Qt backend: an editor with typed text is sent
// SIGTERM, keeps the text and ends; the next start offers it back and takes it.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "dates/local_time.h"
#include "editor/main_window.h"
#include "editor/recovery.h"
#include "platform/qt/qt_platform.h"
#include "preview/layout.h"

extern char** environ;

namespace {

// The child's state folder and file, handed over in the environment: the test main sets
// XDG_STATE_HOME to a folder of each program's own.
constexpr const char* kChildStateVar = "YV_CHILD_STATE_HOME";
constexpr const char* kChildFileVar = "YV_CHILD_FILE";
constexpr const char* kTyped = " there";
constexpr const char* kBodyMark = "body:";  // gtest writes its own lines before it
constexpr const char* kReady = " typed\n";
constexpr int kGiveUpMs = 20000;

void fresh_state() {
  zone_reset();
  clock_fix(clock_reading{1995, 12, 1, 10, 0, 0});
  layout_reset();
  main_window_reset();
}

std::string body_text() {
  auto* body = qobject_cast<QPlainTextEdit*>(qtwin::widget(hEditWnd));
  return body ? body->toPlainText().toStdString() : std::string();
}

std::vector<std::string> recovery_files(const std::string& folder) {
  std::vector<std::string> out;
  if (DIR* d = opendir(folder.c_str())) {
    while (const dirent* e = readdir(d)) {
      const std::string n = e->d_name;
      if (n.size() > 9 && n.compare(n.size() - 9, 9, kRecoverySuffix) == 0)
        out.push_back(folder + "/" + n);
    }
    closedir(d);
  }
  return out;
}

// Runs in the child program: types into the editor, says so, and waits to be ended.
TEST(QtRecoveryChild, DISABLED_TypeThenWait) {
  const char* state = std::getenv(kChildStateVar);
  const char* file = std::getenv(kChildFileVar);
  ASSERT_TRUE(state && file);
  setenv("XDG_STATE_HOME", state, 1);
  fresh_state();
  create_main_window(qtwin::instance(), nullptr, SW_SHOWNORMAL);
  open_start_file(file);
  auto* body = qobject_cast<QPlainTextEdit*>(qtwin::widget(hEditWnd));
  ASSERT_TRUE(body);
  body->setFocus();
  body->moveCursor(QTextCursor::End);
  for (QChar c : QString(kTyped)) {
    QKeyEvent k(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QApplication::sendEvent(body, &k);
  }
  QCoreApplication::processEvents();
  // The body as it is now, in hex, then the ready line.
  std::fputs(kBodyMark, stdout);
  for (unsigned char c : body_text()) std::printf("%02x", c);
  std::fputs(kReady, stdout);
  std::fflush(stdout);
  // The signal ends the program from inside the loop; coming out of it is the failure.
  QElapsedTimer waited;
  waited.start();
  while (waited.elapsed() < kGiveUpMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  FAIL() << "the editor was not ended";
}

// Reads what the child writes until the ready line, within the time; false when it did not come.
// *body is the body box's text the child reported.
bool wait_for_ready(int fd, std::string* body) {
  std::string got;
  QElapsedTimer waited;
  waited.start();
  while (waited.elapsed() < kGiveUpMs && got.find(kReady) == std::string::npos) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    char buf[256];
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) return false;
    got.append(buf, size_t(n));
  }
  const size_t end = got.find(kReady);
  if (end == std::string::npos) return false;
  const size_t mark = got.rfind(kBodyMark, end);
  if (mark == std::string::npos) return false;
  for (size_t i = mark + std::strlen(kBodyMark); i + 1 < end; i += 2) body->push_back(char(std::stoi(got.substr(i, 2), nullptr, 16)));
  return true;
}

TEST(QtRecovery, TextTypedBeforeSigtermIsOfferedAtTheNextStartAndTaken) {
  QTemporaryDir state, files;
  ASSERT_TRUE(state.isValid() && files.isValid());
  const std::string path = files.filePath("A.DAT").toStdString();
  std::ofstream(path, std::ios::binary) << "% Title \"Simple\" DOSF%\r\nHello";
  const std::string state_home = state.path().toStdString();
  setenv(kChildStateVar, state_home.c_str(), 1);
  setenv(kChildFileVar, path.c_str(), 1);

  int out[2];
  ASSERT_EQ(pipe(out), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  char self[] = "/proc/self/exe";
  char filter[] = "--gtest_filter=QtRecoveryChild.DISABLED_TypeThenWait";
  char disabled[] = "--gtest_also_run_disabled_tests";
  char* argv[] = {self, filter, disabled, nullptr};
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, self, &actions, nullptr, argv, environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  std::string typed_body;
  const bool ready = wait_for_ready(out[0], &typed_body);
  // At once after the typing: well before the recovery timer's own write.
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  close(out[0]);
  ASSERT_TRUE(ready);
  EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0);

  const std::vector<std::string> kept = recovery_files(state_home + "/yorvane");
  ASSERT_EQ(kept.size(), 1u);
  struct stat st;
  ASSERT_EQ(stat(kept[0].c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // The next start, in the same state folder.
  setenv("XDG_STATE_HOME", state_home.c_str(), 1);
  fresh_state();
  create_main_window(qtwin::instance(), nullptr, SW_SHOWNORMAL);
  open_start_file("");
  QString question;
  QTimer poller;
  QObject::connect(&poller, &QTimer::timeout, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      question = box->text();
      box->button(QMessageBox::Yes)->click();
    }
  });
  poller.start(10);
  recovery_offer();
  poller.stop();
  EXPECT_TRUE(question.startsWith(QString::fromStdString("Recover the unsaved changes to " + path + " from ")))
      << question.toStdString();
  EXPECT_NE(typed_body.find(std::string("Hello") + kTyped), std::string::npos) << typed_body;
  EXPECT_EQ(body_text(), typed_body);
  EXPECT_EQ(isdirty, 1);
  isdirty = 0;
  recovery_discard();
  DestroyWindow(mhW);
}

}  // namespace
