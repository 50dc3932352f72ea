// Load on yorvane-show --serve: many event-stream clients on loopback for a while, one more that
// connects and never reads. Says how late each frame came after its tick (the second its id
// names), whether every client had every frame, the server's memory over the run and its CPU
// per client, and whether the client that never reads was dropped; exits 1 when a bound is
// missed.
//
// usage: serve_load [--clients N] [--seconds S] [--program YORVANE_SHOW]
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#ifndef YV_SHOW_PROGRAM
#define YV_SHOW_PROGRAM "yorvane-show"
#endif

namespace {

constexpr int kDefaultClients = 500;
constexpr int kDefaultSeconds = 60;
constexpr int kWarmUpSeconds = 3;        // connections made and first frames taken before counting
constexpr int64_t kLateMs = 100;         // a frame later than this after its tick is late
constexpr long kFlatKiB = 8 * 1024;      // growth of the server's memory still called flat
constexpr int kSampleSeconds = 5;        // how often the server's memory is read
constexpr int kNonReaderBuffer = 4096;   // the receive buffer of the client that never reads
// A screen of text that changes each second, on a grid of the size a 16:9 screen asks for.
constexpr const char* kText =
    "% Title \"Load\" DOSF%\r\n%BK_BLUE FG_WHITE BORDER_DOUBLE_FIT CENTER%%FG_YELLOW%N E W   Y E A R\r\n"
    "%FG_LIGHTCYAN%%Days Until 1/1% days %Hours% hours %Minutes% minutes %Seconds% seconds\r\n"
    "%FG_WHITE%It is now %TimeS% %AMPM% on %Month% %Day%, %Year%.\r\n";
constexpr const char* kQuery = "/events?cols=96&rows=27";

int64_t now_ms() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// One client: the stream's bytes taken out of their chunks, and what it saw.
struct client {
  int fd = -1;
  bool head_done = false;
  std::string raw;       // bytes not yet taken apart
  std::string text;      // the stream's text, chunk framing removed
  long chunk_left = -1;  // bytes left of the chunk being read; -1 reading a size line
  bool crlf_due = false; // the line end after a chunk's bytes
  int64_t last_id = 0;
  long frames = 0, missed = 0, late = 0;
  int64_t worst_ms = 0;
  bool closed = false;
};

// Takes the chunk framing off c->raw into c->text.
void dechunk(client* c) {
  size_t at = 0;
  // Ends: every round takes bytes of raw or stops for more.
  for (;;) {
    if (c->crlf_due) {
      if (c->raw.size() - at < 2) break;
      at += 2;
      c->crlf_due = false;
    }
    if (c->chunk_left < 0) {
      const size_t nl = c->raw.find("\r\n", at);
      if (nl == std::string::npos) break;
      c->chunk_left = std::strtol(c->raw.c_str() + at, nullptr, 16);
      at = nl + 2;
      continue;
    }
    const size_t n = std::min<size_t>(size_t(c->chunk_left), c->raw.size() - at);
    c->text.append(c->raw, at, n);
    at += n;
    c->chunk_left -= long(n);
    if (c->chunk_left > 0) break;
    c->chunk_left = -1;
    c->crlf_due = true;
  }
  c->raw.erase(0, at);
}

// Counts the whole events in c->text, from when counting starts.
void take_events(client* c, int64_t arrived, bool counting, int64_t* latencies_over, std::vector<int64_t>* all) {
  size_t end;
  while ((end = c->text.find("\n\n")) != std::string::npos) {
    const std::string event = c->text.substr(0, end);
    c->text.erase(0, end + 2);
    if (event.rfind("id: ", 0) != 0) continue;  // the retry line, a heartbeat
    const int64_t id = std::atoll(event.c_str() + 4);
    const int64_t late_ms = arrived - id * 1000;
    if (counting) {
      ++c->frames;
      if (c->last_id && id > c->last_id + 1) c->missed += id - c->last_id - 1;
      c->worst_ms = std::max(c->worst_ms, late_ms);
      if (late_ms > kLateMs) ++c->late, ++*latencies_over;
      all->push_back(late_ms);
    }
    c->last_id = id;
  }
}

int connect_to(int port, int rcvbuf) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (rcvbuf) setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &rcvbuf, sizeof rcvbuf);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(uint16_t(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(fd);
    return -1;
  }
  const std::string req = std::string("GET ") + kQuery + " HTTP/1.1\r\nHost: load\r\n\r\n";
  if (write(fd, req.data(), req.size()) != ssize_t(req.size())) {
    close(fd);
    return -1;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  return fd;
}

long vm_rss_kib(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(f, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return 0;
}

// User and system CPU of the process, in clock ticks.
long cpu_ticks(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string s((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  std::istringstream in(s.substr(s.rfind(')') + 2));
  std::string field;
  long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && in >> field; ++i) {
    if (i == 14) utime = std::atol(field.c_str());
    if (i == 15) stime = std::atol(field.c_str());
  }
  return utime + stime;
}

// The sockets the process holds open.
int server_sockets(pid_t pid) {
  const std::string dir = "/proc/" + std::to_string(pid) + "/fd";
  DIR* d = opendir(dir.c_str());
  if (!d) return -1;
  int n = 0;
  char target[64];
  while (const dirent* e = readdir(d)) {
    const ssize_t len = readlink((dir + "/" + e->d_name).c_str(), target, sizeof target - 1);
    if (len > 0 && std::string_view(target, size_t(len)).starts_with("socket:")) ++n;
  }
  closedir(d);
  return n;
}

// Starts the server on a free port; *port is the one it says it serves on.
pid_t start_server(const std::string& program, const std::string& file, int* port) {
  int err[2];
  if (pipe(err) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(err[1], 2);
    close(err[0]);
    setenv("TZ", "EST5EDT", 1);
    execl(program.c_str(), program.c_str(), "--serve", "127.0.0.1:0", file.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(err[1]);
  std::string line;
  char ch;
  while (line.find('\n') == std::string::npos && read(err[0], &ch, 1) == 1) line += ch;
  close(err[0]);
  const size_t colon = line.rfind(':');
  *port = colon == std::string::npos ? 0 : std::atoi(line.c_str() + colon + 1);
  return *port ? pid : -1;
}

}  // namespace

int main(int argc, char** argv) {
  int clients_n = kDefaultClients, seconds = kDefaultSeconds;
  std::string program = YV_SHOW_PROGRAM;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    if (a == "--clients") clients_n = std::max(1, std::atoi(argv[i + 1]));
    else if (a == "--seconds") seconds = std::max(1, std::atoi(argv[i + 1]));
    else if (a == "--program") program = argv[i + 1];
  }
  rlimit r{};
  getrlimit(RLIMIT_NOFILE, &r);
  r.rlim_cur = std::min<rlim_t>(r.rlim_max, rlim_t(clients_n + 64));
  setrlimit(RLIMIT_NOFILE, &r);
  signal(SIGPIPE, SIG_IGN);

  char dir[] = "/tmp/yv_serve_load_XXXXXX";
  if (!mkdtemp(dir)) return 1;
  const std::string file = std::string(dir) + "/load.dat";
  std::ofstream(file, std::ios::binary) << kText;
  int port = 0;
  const pid_t server = start_server(program, file, &port);
  if (server < 0) {
    std::fprintf(stderr, "serve_load: the server did not start\n");
    return 1;
  }

  const int ep = epoll_create1(EPOLL_CLOEXEC);
  std::vector<client> clients(static_cast<size_t>(clients_n));
  for (size_t i = 0; i < clients.size(); ++i) {
    clients[i].fd = connect_to(port, 0);
    if (clients[i].fd < 0) {
      std::fprintf(stderr, "serve_load: client %zu could not connect: %s\n", i, std::strerror(errno));
      kill(server, SIGTERM);
      return 1;
    }
    epoll_event e{};
    e.events = EPOLLIN;
    e.data.u64 = i;
    epoll_ctl(ep, EPOLL_CTL_ADD, clients[i].fd, &e);
  }
  const int silent = connect_to(port, kNonReaderBuffer);

  const int64_t start = now_ms();
  const int64_t count_from = start + kWarmUpSeconds * 1000;
  const int64_t end = count_from + int64_t(seconds) * 1000;
  long rss_first = 0, rss_last = 0, rss_max = 0, cpu_first = 0, cpu_last = 0;
  int64_t next_sample = count_from;
  int64_t over = 0;
  std::vector<int64_t> all;
  std::vector<epoll_event> events(256);
  char buf[65536];
  // Ends: at the end of the run's time.
  while (now_ms() < end) {
    const int64_t t = now_ms();
    if (t >= next_sample) {
      const long rss = vm_rss_kib(server);
      if (!rss_first) rss_first = rss, cpu_first = cpu_ticks(server);
      rss_last = rss;
      rss_max = std::max(rss_max, rss);
      next_sample += kSampleSeconds * 1000;
    }
    const int n = epoll_wait(ep, events.data(), int(events.size()), 100);
    const int64_t arrived = now_ms();
    for (int k = 0; k < n; ++k) {
      client& c = clients[events[size_t(k)].data.u64];
      // Ends: the socket is non-blocking; each read empties it further.
      for (;;) {
        const ssize_t got = read(c.fd, buf, sizeof buf);
        if (got > 0) {
          c.raw.append(buf, size_t(got));
          continue;
        }
        if (got == 0) {
          c.closed = true;
          epoll_ctl(ep, EPOLL_CTL_DEL, c.fd, nullptr);
        }
        break;
      }
      if (!c.head_done) {
        const size_t h = c.raw.find("\r\n\r\n");
        if (h == std::string::npos) continue;
        c.raw.erase(0, h + 4);
        c.head_done = true;
      }
      dechunk(&c);
      take_events(&c, arrived, arrived >= count_from, &over, &all);
    }
  }
  cpu_last = cpu_ticks(server);
  rss_last = vm_rss_kib(server);
  // The server's close of the client that never reads sits behind the bytes it never took, so
  // the client cannot see it: the server's own sockets tell, one for each client that reads and
  // the one it listens on.
  const bool dropped = silent < 0 || server_sockets(server) == clients_n + 1;
  kill(server, SIGTERM);
  waitpid(server, nullptr, 0);
  std::remove(file.c_str());
  rmdir(dir);

  long frames = 0, missed = 0, closed = 0, fewest = -1;
  for (const client& c : clients) {
    frames += c.frames;
    missed += c.missed;
    closed += c.closed;
    fewest = fewest < 0 ? c.frames : std::min(fewest, c.frames);
  }
  std::sort(all.begin(), all.end());
  const auto pct = [&](double q) { return all.empty() ? 0 : all[size_t(q * double(all.size() - 1))]; };
  const double cpu_s = double(cpu_last - cpu_first) / double(sysconf(_SC_CLK_TCK));
  std::printf("serve_load: %d clients for %d s on loopback, one more that never reads\n", clients_n, seconds);
  std::printf("  frames received      %ld (fewest for one client %ld), missed %ld, clients closed %ld\n", frames,
              fewest, missed, closed);
  std::printf("  after the tick       median %lld ms, 99%% %lld ms, worst %lld ms; later than %lld ms: %lld\n",
              (long long)pct(0.5), (long long)pct(0.99), (long long)(all.empty() ? 0 : all.back()),
              (long long)kLateMs, (long long)over);
  std::printf("  server memory        %ld KiB at the start, %ld KiB at the end, %ld KiB at most\n", rss_first, rss_last,
              rss_max);
  std::printf("  server CPU           %.2f s over the run: %.1f us per client a second, %.2f%% of one core\n", cpu_s,
              cpu_s * 1e6 / double(clients_n) / seconds, cpu_s * 100 / seconds);
  std::printf("  the client that never reads: %s\n", dropped ? "dropped" : "still connected");
  const bool ok = over == 0 && missed == 0 && closed == 0 && fewest >= seconds - 1 &&
                  rss_last - rss_first <= kFlatKiB && dropped;
  std::printf("  %s\n", ok ? "within every bound" : "a bound was missed");
  return ok ? 0 : 1;
}
