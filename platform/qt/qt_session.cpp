// The end of the session: SIGTERM and SIGHUP (a logout, a shutdown, a service manager), the
// session manager's request to keep the program's data, and the application's quitting each send
// WM_ENDSESSION to every top-level window; after a signal the program then ends.
#include <QApplication>
#include <QGuiApplication>
#include <QSessionManager>
#include <QSettings>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#include "platform/qt/qt_backend.h"

namespace {

// Written by the signal handler, read by the event loop: a handler may do no more than write.
int signal_pipe[2] = {-1, -1};
constexpr int kEndSignals[] = {SIGTERM, SIGHUP};
// The status the program ends with after a signal told it to end and its windows kept their data.
constexpr int kEndedBySignalStatus = 0;

void on_end_signal(int sig) {
  const int saved = errno;
  const unsigned char b = static_cast<unsigned char>(sig);
  [[maybe_unused]] ssize_t n = write(signal_pipe[1], &b, 1);
  errno = saved;
}

void end_session_of_every_window() {
  for (HWND h : top_level_windows()) deliver(h, WM_ENDSESSION, TRUE, 0);
}

void ended_by_signal() {
  unsigned char b = 0;
  [[maybe_unused]] ssize_t n = read(signal_pipe[0], &b, 1);
  end_session_of_every_window();
  QSettings().sync();
  // The event loops of open dialogs and questions are left as they are: nothing of them is
  // kept, and the windows have kept what they must.
  _exit(kEndedBySignalStatus);
}

}  // namespace

void install_session_end() {
  static bool installed = false;
  if (installed || qApp == nullptr) return;
  installed = true;
  if (pipe2(signal_pipe, O_CLOEXEC | O_NONBLOCK) == 0) {
    auto* notifier = new QSocketNotifier(signal_pipe[0], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [] { ended_by_signal(); });
    struct sigaction sa {};
    sa.sa_handler = on_end_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int sig : kEndSignals) sigaction(sig, &sa, nullptr);
  }
  // The session manager asks before it ends the session; the program does not stop it.
  QObject::connect(qApp, &QGuiApplication::commitDataRequest, qApp,
                   [](QSessionManager&) { end_session_of_every_window(); });
  QObject::connect(qApp, &QCoreApplication::aboutToQuit, qApp, [] { end_session_of_every_window(); });
}
