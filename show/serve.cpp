// The display as a web page: an HTTP server (libmicrohttpd) that answers one self-contained page
// and a stream of Server-Sent Events carrying the screen's grid of cells as it changes.
//
// Two threads: the library's own polls the sockets and answers requests; the main thread owns
// the display, ticks it each second and composes one frame for each grid size the streams ask
// for. They meet in `hub`, under one mutex. A stream with nothing to send is suspended in the
// library and resumed when its frame changes, so that a thousand idle streams cost nothing.
#include "show/serve.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <nettle/base64.h>
#include <nettle/sha2.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include "host/cli.h"
#include "screen/screen.h"
#include "show/display.h"

namespace {

constexpr int kMaxPort = 65535;
constexpr int kListenBacklog = 512;
constexpr int64_t kMsPerSecond = 1000;
constexpr int kExitSignalBase = 128;
constexpr int kClockSettleMs = 50;

// --- The page ------------------------------------------------------------------------------

// The cell font's family, and the page's script. The script fits the grid to the window as the
// full-screen window does: the largest font whose cells hold the text block, then as many cells
// as the window holds at that font, asked of the server on the stream's address.
constexpr const char* kFontFamily = "\"DejaVu Sans Mono\",\"Liberation Mono\",\"Noto Mono\",monospace";

constexpr const char* kScript = R"JS((function () {
  'use strict';
  var kPointerHideMs = 3000, kResizeSettleMs = 150, kReopenMs = 2000, kFitSlack = 0.995;
  var g = document.getElementById('g'), away = document.getElementById('away');
  var probe = document.getElementById('p');
  var need = null, shown = [0, 0], asked = null, source = null, fs = 0, cw = 0, ch = 0;
  var resizeTimer = 0, pointerTimer = 0;

  function place() {
    g.style.left = Math.floor((innerWidth - shown[0] * cw) / 2) + 'px';
    g.style.top = Math.floor((innerHeight - shown[1] * ch) / 2) + 'px';
  }
  function fit() {
    if (!need) return;
    var r = probe.getBoundingClientRect(), w = r.width / 10 / 100, h = r.height / 100;
    var W = innerWidth, H = innerHeight;
    fs = Math.min(W / (need[0] * w), H / (need[1] * h)) * kFitSlack;
    cw = fs * w; ch = fs * h;
    var c = Math.max(need[0], Math.floor(W / cw)), n = Math.max(need[1], Math.floor(H / ch));
    if (c > need[0] && (c - need[0]) % 2) c--;
    if (n > need[1] && (n - need[1]) % 2) n--;
    g.style.fontSize = fs + 'px';
    place();
    if (!asked || asked[0] !== c || asked[1] !== n) open([c, n]);
  }
  function apply(e) {
    away.hidden = true;
    var d = e.data, i = d.indexOf('\n');
    var m = d.slice(0, i).split(' ').map(Number);
    shown = [m[0], m[1]];
    g.style.setProperty('--phase', -(Date.now() % 1000) + 'ms');
    g.innerHTML = d.slice(i + 1).split('\n').join('');
    if (!need || need[0] !== m[2] || need[1] !== m[3]) { need = [m[2], m[3]]; fit(); } else place();
  }
  function open(size) {
    asked = size;
    if (source) source.close();
    var s = new EventSource(size ? '/events?cols=' + size[0] + '&rows=' + size[1] : '/events');
    source = s;
    s.onmessage = apply;
    s.onerror = function () {
      if (s !== source) return;
      away.hidden = false;
      // The browser tries again by itself after a lost connection, but gives up on an answer
      // that is not a stream (a 503 while the server is full): then try again here.
      if (s.readyState === 2) setTimeout(function () { if (s === source) open(asked); }, kReopenMs);
    };
  }
  function awake() {
    document.body.classList.remove('idle');
    clearTimeout(pointerTimer);
    pointerTimer = setTimeout(function () { document.body.classList.add('idle'); }, kPointerHideMs);
  }
  addEventListener('resize', function () { clearTimeout(resizeTimer); resizeTimer = setTimeout(fit, kResizeSettleMs); });
  addEventListener('mousemove', awake);
  awake();
  open(null);
})();)JS";

std::string hex_rgb(uint32_t rgb) {
  char s[8];
  std::snprintf(s, sizeof s, "#%06X", unsigned(rgb & 0xFFFFFF));
  return s;
}

std::string page_style() {
  std::string css =
      "html,body{margin:0;height:100%;background:#000;overflow:hidden}"
      "body.idle{cursor:none}"
      "#g,#p{position:absolute;white-space:pre;line-height:normal;font-kerning:none;"
      "font-variant-ligatures:none;font-family:" + std::string(kFontFamily) + "}"
      "#p{visibility:hidden;font-size:100px;left:0;top:0}"
      "#g span{display:inline}"
      ".k{animation:k 1s step-end infinite;animation-delay:var(--phase,0ms)}"
      "@keyframes k{50%{color:transparent}}"
      "#away{position:fixed;right:1vmin;bottom:1vmin;padding:.4em .8em;font:max(14px,2.5vmin) sans-serif;"
      "color:#fff;background:#a00;border-radius:.3em}"
      "#away[hidden]{display:none}"
      "noscript p{color:#fff;font:16px sans-serif;margin:1em}";
  for (int c = 0; c < kPaletteSize; ++c) css += ".f" + std::to_string(c) + "{color:" + hex_rgb(kPaletteRgb[c]) + "}";
  for (int c = 0; c < kDarkColours; ++c)
    css += ".b" + std::to_string(c) + "{background:" + hex_rgb(kPaletteRgb[c]) + "}";
  return css;
}

// The base64 of the SHA-256 of s: how a Content-Security-Policy names an inline block.
std::string sha256_source(const std::string& s) {
  sha256_ctx ctx;
  uint8_t digest[SHA256_DIGEST_SIZE];
  sha256_init(&ctx);
  sha256_update(&ctx, s.size(), reinterpret_cast<const uint8_t*>(s.data()));
  sha256_digest(&ctx, sizeof digest, digest);
  char b64[BASE64_ENCODE_RAW_LENGTH(SHA256_DIGEST_SIZE) + 1] = {};
  base64_encode_raw(b64, sizeof digest, digest);
  return "'sha256-" + std::string(b64) + "'";
}

struct page_parts {
  std::string html, policy, gzipped, etag, etag_gzipped;
};

// The page with the gzip form of it, made once.
const page_parts& page() {
  static const page_parts p = [] {
    page_parts r;
    const std::string style = page_style(), script = kScript;
    r.html = "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
             "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\">"
             "<title>Yorvane Show</title><style>" + style + "</style></head><body>"
             "<div id=\"g\"></div><div id=\"p\" aria-hidden=\"true\">MMMMMMMMMM</div>"
             "<div id=\"away\" role=\"status\" hidden>Connection lost: reconnecting\xE2\x80\xA6</div>"
             "<noscript><p>This display needs JavaScript.</p></noscript>"
             "<script>" + script + "</script></body></html>\n";
    r.policy = "default-src 'none'; style-src " + sha256_source(style) + "; script-src " +
               sha256_source(script) + "; connect-src 'self'; base-uri 'none'; form-action 'none'";
    // The gzip form: windowBits 15 + 16 asks zlib for the gzip wrapper.
    z_stream z{};
    if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) == Z_OK) {
      std::string out(deflateBound(&z, uLong(r.html.size())), '\0');
      z.next_in = reinterpret_cast<Bytef*>(r.html.data());
      z.avail_in = uInt(r.html.size());
      z.next_out = reinterpret_cast<Bytef*>(out.data());
      z.avail_out = uInt(out.size());
      if (deflate(&z, Z_FINISH) == Z_STREAM_END) r.gzipped = out.substr(0, z.total_out);
      deflateEnd(&z);
    }
    char tag[32];
    std::snprintf(tag, sizeof tag, "\"%08lx\"", crc32(0, reinterpret_cast<const Bytef*>(r.html.data()), uInt(r.html.size())));
    r.etag = tag;
    r.etag_gzipped = r.etag.substr(0, r.etag.size() - 1) + "-gz\"";
    return r;
  }();
  return p;
}

// --- The frames ----------------------------------------------------------------------------

void append_char(std::string* out, char32_t c) {
  switch (c) {
    case U'&': *out += "&amp;"; return;
    case U'<': *out += "&lt;"; return;
    case U'>': *out += "&gt;"; return;
    case U'"': *out += "&quot;"; return;
    case U'\'': *out += "&#39;"; return;
    default: break;
  }
  if (c >= 0x20 && c < 0x7F) {
    *out += char(c);
    return;
  }
  char ref[16];
  std::snprintf(ref, sizeof ref, "&#x%X;", unsigned(c));
  *out += ref;
}

bool same_look(const cell& a, const cell& b) { return a.fg == b.fg && a.bg == b.bg && a.blink == b.blink; }

void open_span(std::string* out, const cell& c) {
  *out += "<span class=\"f" + std::to_string(c.fg % kPaletteSize) + " b" + std::to_string(c.bg % kDarkColours) +
          (c.blink ? " k\">" : "\">");
}

}  // namespace

std::string grid_html(const grid& g) {
  std::string out;
  for (int y = 0; y < g.rows; ++y) {
    out += "<div>";
    for (int x = 0; x < g.cols; ++x) {
      const cell& c = g.at(x, y);
      if (x == 0 || !same_look(c, g.at(x - 1, y))) {
        if (x > 0) out += "</span>";
        open_span(&out, c);
      }
      if (c.part == piece::none && c.ch == kWideTail) continue;  // the wide character covers it
      append_char(&out, c.part == piece::none ? shown_char(c.ch) : char_of_piece(c.part, c.style));
    }
    out += g.cols > 0 ? "</span></div>\n" : "</div>\n";
  }
  return out;
}

namespace {

// The data lines of an event: its text is the meta line and the rows, each line its own data
// line, so that a line feed never needs escaping (the rows hold none).
std::string event_data(const grid& g, int need_cols, int need_rows) {
  std::string rows = grid_html(g);
  std::string out = "data: " + std::to_string(g.cols) + " " + std::to_string(g.rows) + " " +
                    std::to_string(need_cols) + " " + std::to_string(need_rows) + "\n";
  size_t at = 0;
  // Ends: each round moves past one line feed of rows.
  while (at < rows.size()) {
    const size_t nl = rows.find('\n', at);
    out += "data: ";
    out.append(rows, at, nl - at);
    out += '\n';
    at = nl + 1;
  }
  return out;
}

}  // namespace

std::string frame_event(const grid& g, int need_cols, int need_rows, int64_t id) {
  return "id: " + std::to_string(id) + "\n" + event_data(g, need_cols, need_rows) + "\n";
}

const std::string& page_html() { return page().html; }
const std::string& page_policy() { return page().policy; }

// --- The address ---------------------------------------------------------------------------

bool parse_listen_address(std::string_view s, listen_address* a, std::string* why) {
  *a = listen_address{};
  std::string_view host = kDefaultServeAddress, port = s;
  const size_t colon = s.rfind(':');
  if (colon != std::string_view::npos) {
    host = s.substr(0, colon);
    port = s.substr(colon + 1);
  }
  long p = 0;
  std::string port_why;
  if (!cli::parse_decimal(port, 0, kMaxPort, &p, &port_why)) {
    *why = "the port \"" + std::string(port) + "\" " + port_why + " (it takes 0 to 65535)";
    return false;
  }
  a->port = int(p);
  if (host == "localhost") host = "127.0.0.1";
  const bool bracketed = host.size() >= 2 && host.front() == '[' && host.back() == ']';
  const std::string bare(bracketed ? host.substr(1, host.size() - 2) : host);
  if (bracketed) {
    auto* in6 = reinterpret_cast<sockaddr_in6*>(&a->addr);
    if (inet_pton(AF_INET6, bare.c_str(), &in6->sin6_addr) == 1) {
      in6->sin6_family = AF_INET6;
      in6->sin6_port = htons(uint16_t(p));
      a->len = sizeof *in6;
      a->host = "[" + bare + "]";
      return true;
    }
  } else {
    auto* in4 = reinterpret_cast<sockaddr_in*>(&a->addr);
    if (inet_pton(AF_INET, bare.c_str(), &in4->sin_addr) == 1) {
      in4->sin_family = AF_INET;
      in4->sin_port = htons(uint16_t(p));
      a->len = sizeof *in4;
      a->host = bare;
      return true;
    }
  }
  *why = "\"" + std::string(host) +
         "\" is not an address to listen on (an IPv4 address such as 0.0.0.0, an IPv6 one in brackets such as [::], or localhost)";
  return false;
}

// --- The streams and the server --------------------------------------------------------------

namespace {

using grid_size = std::pair<int, int>;  // columns and rows; 0 x 0 follows the size the block needs
using shared_bytes = std::shared_ptr<const std::string>;

// The frame last composed for one grid size.
struct frame_slot {
  std::string data;   // the event's data lines, to see whether the next frame changed
  shared_bytes event; // the whole event, with its id
  uint64_t version = 0;
};

// One open event stream.
struct stream {
  MHD_Connection* connection = nullptr;
  grid_size size{0, 0};
  shared_bytes pending;       // the event being written, and how much of it went out
  size_t written = 0;
  uint64_t sent_version = 0;  // of the frame of its size last taken
  bool suspended = false;     // waiting in the library for something to send
  bool heartbeat_due = false;
  bool started = false;       // the retry line went out
};

struct hub_state {
  std::mutex lock;
  std::set<stream*> streams;
  std::map<grid_size, frame_slot> frames;
  uint64_t next_version = 1;
  bool closing = false;
  bool wants_frame = false;   // a stream asks for a size that has no frame yet
};

hub_state hub;
MHD_Daemon* daemon_handle = nullptr;
std::atomic<int> open_connections{0};
int wake_fd = -1;            // the main thread's wait ends when it is written
int listening_port = 0;
int64_t heartbeat_second = 0;
volatile std::sig_atomic_t serve_stop_signal = 0;

const shared_bytes kHeartbeat = std::make_shared<const std::string>(": keep\n\n");
const shared_bytes kRetry = std::make_shared<const std::string>("retry: " + std::to_string(kRetryMs) + "\n\n");

void wake_main() {
  const uint64_t one = 1;
  if (wake_fd >= 0) (void)!write(wake_fd, &one, sizeof one);
}

int64_t now_ms() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return int64_t(ts.tv_sec) * kMsPerSecond + ts.tv_nsec / 1000000;
}

// Copies what is left of s->pending into buf. Called with the hub locked.
ssize_t copy_pending(stream* s, char* buf, size_t max) {
  const size_t n = std::min(max, s->pending->size() - s->written);
  std::memcpy(buf, s->pending->data() + s->written, n);
  s->written += n;
  if (s->written == s->pending->size()) s->pending.reset();
  return ssize_t(n);
}

// The library asks for the stream's next bytes: the rest of the event being written, else the
// newest frame of its size when it has not had it, else a heartbeat when one is due; with
// nothing to send the stream is suspended until serve_tick has something for it.
ssize_t read_stream(void* cls, uint64_t, char* buf, size_t max) {
  auto* s = static_cast<stream*>(cls);
  std::lock_guard<std::mutex> held(hub.lock);
  if (hub.closing) return MHD_CONTENT_READER_END_OF_STREAM;
  if (!s->pending) {
    const auto slot = hub.frames.find(s->size);
    if (!s->started) {
      s->pending = kRetry;
      s->started = true;
    } else if (slot != hub.frames.end() && slot->second.version != s->sent_version) {
      s->pending = slot->second.event;
      s->sent_version = slot->second.version;
      s->heartbeat_due = false;
    } else if (s->heartbeat_due) {
      s->pending = kHeartbeat;
      s->heartbeat_due = false;
    } else {
      if (slot == hub.frames.end() && !hub.wants_frame) {
        hub.wants_frame = true;
        wake_main();
      }
      s->suspended = true;
      s->written = 0;
      MHD_suspend_connection(s->connection);
      return 0;
    }
    s->written = 0;
  }
  return copy_pending(s, buf, max);
}

void free_stream(void* cls) {
  auto* s = static_cast<stream*>(cls);
  {
    std::lock_guard<std::mutex> held(hub.lock);
    hub.streams.erase(s);
  }
  delete s;
}

void on_connection(void*, MHD_Connection*, void**, MHD_ConnectionNotificationCode code) {
  if (code == MHD_CONNECTION_NOTIFY_STARTED) ++open_connections;
  if (code == MHD_CONNECTION_NOTIFY_CLOSED) --open_connections;
}

void add_common_headers(MHD_Response* r) {
  MHD_add_response_header(r, "Content-Security-Policy", page_policy().c_str());
  MHD_add_response_header(r, "X-Content-Type-Options", "nosniff");
  MHD_add_response_header(r, "Referrer-Policy", "no-referrer");
}

MHD_Result answer(MHD_Connection* c, unsigned status, std::string_view body, const char* type,
                  const std::vector<std::pair<const char*, std::string>>& headers = {}) {
  MHD_Response* r = MHD_create_response_from_buffer(body.size(), const_cast<char*>(body.data()), MHD_RESPMEM_MUST_COPY);
  if (!r) return MHD_NO;
  add_common_headers(r);
  if (type) MHD_add_response_header(r, "Content-Type", type);
  for (const auto& h : headers) MHD_add_response_header(r, h.first, h.second.c_str());
  const MHD_Result ok = MHD_queue_response(c, status, r);
  MHD_destroy_response(r);
  return ok;
}

// Whether the Accept-Encoding header takes gzip: the token, without a weight of zero.
bool takes_gzip(const char* accept) {
  if (!accept) return false;
  std::string_view s(accept);
  // Ends: each round moves past one comma-separated item.
  while (!s.empty()) {
    const size_t comma = s.find(',');
    std::string_view item = s.substr(0, comma);
    s = comma == std::string_view::npos ? std::string_view{} : s.substr(comma + 1);
    while (!item.empty() && (item.front() == ' ' || item.front() == '\t')) item.remove_prefix(1);
    const size_t semi = item.find(';');
    std::string_view token = item.substr(0, semi);
    while (!token.empty() && (token.back() == ' ' || token.back() == '\t')) token.remove_suffix(1);
    if (token != "gzip") continue;
    if (semi == std::string_view::npos) return true;
    std::string_view weight = item.substr(semi + 1);
    while (!weight.empty() && weight.front() == ' ') weight.remove_prefix(1);
    if (!(weight.starts_with("q=0") && weight.find_first_not_of("0.", 2) == std::string_view::npos)) return true;
    return false;
  }
  return false;
}

// Whether If-None-Match names tag (or is "*").
bool matches_tag(const char* if_none_match, const std::string& tag) {
  if (!if_none_match) return false;
  const std::string_view s(if_none_match);
  return s.find(tag) != std::string_view::npos || s == "*";
}

MHD_Result answer_page(MHD_Connection* c) {
  const page_parts& p = page();
  const bool gz = !p.gzipped.empty() &&
                  takes_gzip(MHD_lookup_connection_value(c, MHD_HEADER_KIND, "Accept-Encoding"));
  const std::string& tag = gz ? p.etag_gzipped : p.etag;
  std::vector<std::pair<const char*, std::string>> h = {
      {"ETag", tag}, {"Cache-Control", "no-cache"}, {"Vary", "Accept-Encoding"}};
  if (matches_tag(MHD_lookup_connection_value(c, MHD_HEADER_KIND, "If-None-Match"), tag))
    return answer(c, MHD_HTTP_NOT_MODIFIED, "", nullptr, h);
  if (gz) h.push_back({"Content-Encoding", "gzip"});
  return answer(c, MHD_HTTP_OK, gz ? p.gzipped : p.html, "text/html; charset=utf-8", h);
}

// A size the page asked for in cols= and rows=, each 1 to kMaxServedSide; anything else asks
// for the size the block needs.
grid_size asked_size(MHD_Connection* c) {
  long cols = 0, rows = 0;
  std::string why;
  const char* cv = MHD_lookup_connection_value(c, MHD_GET_ARGUMENT_KIND, "cols");
  const char* rv = MHD_lookup_connection_value(c, MHD_GET_ARGUMENT_KIND, "rows");
  if (!cv || !rv || !cli::parse_decimal(cv, 1, kMaxServedSide, &cols, &why) ||
      !cli::parse_decimal(rv, 1, kMaxServedSide, &rows, &why))
    return {0, 0};
  return {int(cols), int(rows)};
}

MHD_Result answer_events(MHD_Connection* c, bool head) {
  const std::vector<std::pair<const char*, std::string>> h = {{"Cache-Control", "no-store"}};
  if (head) return answer(c, MHD_HTTP_OK, "", "text/event-stream", h);
  auto* s = new stream;
  s->connection = c;
  s->size = asked_size(c);
  {
    std::lock_guard<std::mutex> held(hub.lock);
    // A new size past the most the server composes is served the size the block needs.
    if (s->size != grid_size{0, 0} && !hub.frames.count(s->size)) {
      std::set<grid_size> sizes;
      for (const stream* o : hub.streams) sizes.insert(o->size);
      if (!sizes.count(s->size) && int(sizes.size()) >= kMaxFrameSizes) s->size = {0, 0};
    }
    hub.streams.insert(s);
  }
  // A small send buffer bounds what a client that stops reading holds in the kernel, and lets
  // the idle timeout find it soon.
  if (const MHD_ConnectionInfo* info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_CONNECTION_FD)) {
    const int bytes = kStreamSendBytes;
    setsockopt(info->connect_fd, SOL_SOCKET, SO_SNDBUF, &bytes, sizeof bytes);
  }
  MHD_Response* r = MHD_create_response_from_callback(MHD_SIZE_UNKNOWN, kRequestBytes / 2, read_stream, s, free_stream);
  if (!r) {
    free_stream(s);
    return MHD_NO;
  }
  add_common_headers(r);
  MHD_add_response_header(r, "Content-Type", "text/event-stream");
  MHD_add_response_header(r, "Cache-Control", "no-store");
  const MHD_Result ok = MHD_queue_response(c, MHD_HTTP_OK, r);
  MHD_destroy_response(r);
  return ok;
}

// Every request: the page, the stream and the health check, by exact path; nothing in a
// request ever names a file. A refusal goes out at once, and the connection closes after it; an
// answer waits for the whole request (a body sent with it is read and dropped), which lets the
// connection stay open for the next request.
MHD_Result on_request(void*, MHD_Connection* c, const char* url, const char* method, const char*,
                      const char*, size_t* upload_size, void** request) {
  static int marker;
  const bool get = std::strcmp(method, MHD_HTTP_METHOD_GET) == 0;
  const bool head = std::strcmp(method, MHD_HTTP_METHOD_HEAD) == 0;
  if (*request == nullptr) {
    *request = &marker;
    if (open_connections.load() > kMaxConnections)
      return answer(c, MHD_HTTP_SERVICE_UNAVAILABLE, "busy\n", "text/plain; charset=utf-8", {{"Retry-After", "5"}});
    if (!get && !head)
      return answer(c, MHD_HTTP_METHOD_NOT_ALLOWED, "method not allowed\n", "text/plain; charset=utf-8",
                    {{"Allow", "GET, HEAD"}});
    return MHD_YES;
  }
  if (*upload_size != 0) {
    *upload_size = 0;
    return MHD_YES;
  }
  const std::string_view path(url ? url : "");
  if (path == "/") return answer_page(c);
  if (path == "/events") return answer_events(c, head);
  if (path == "/health") return answer(c, MHD_HTTP_OK, "ok\n", "text/plain; charset=utf-8");
  return answer(c, MHD_HTTP_NOT_FOUND, "not found\n", "text/plain; charset=utf-8");
}

// Resumes the streams that have something to send now. Called with the hub locked; fills out
// with the connections to resume once it is unlocked.
void collect_ready(bool heartbeat, std::vector<MHD_Connection*>* out) {
  for (stream* s : hub.streams) {
    if (heartbeat) s->heartbeat_due = true;
    const auto slot = hub.frames.find(s->size);
    const bool fresh = slot != hub.frames.end() && slot->second.version != s->sent_version;
    if (s->suspended && (fresh || s->heartbeat_due || hub.closing)) {
      s->suspended = false;
      out->push_back(s->connection);
    }
  }
}

// Opens the listening socket here rather than in the library, so that a failure says why.
int open_listener(const listen_address& a, std::string* error) {
  const int fd = socket(a.addr.ss_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    *error = std::string("cannot open a socket: ") + std::strerror(errno);
    return -1;
  }
  const int on = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  if (a.addr.ss_family == AF_INET6) setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
  if (bind(fd, reinterpret_cast<const sockaddr*>(&a.addr), a.len) != 0 || listen(fd, kListenBacklog) != 0) {
    *error = "cannot listen on " + a.host + ":" + std::to_string(a.port) + ": " + std::strerror(errno);
    close(fd);
    return -1;
  }
  sockaddr_storage bound{};
  socklen_t len = sizeof bound;
  getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &len);
  listening_port = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                                                     : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
  return fd;
}

// Every connection is a file descriptor: the soft limit is raised as far as the hard one allows
// towards what the connection limit needs.
void raise_file_limit() {
  rlimit r{};
  if (getrlimit(RLIMIT_NOFILE, &r) != 0) return;
  const rlim_t want = rlim_t(kMaxConnections + kSpareConnections + 64);
  if (r.rlim_cur >= want) return;
  r.rlim_cur = r.rlim_max == RLIM_INFINITY ? want : std::min(want, r.rlim_max);
  setrlimit(RLIMIT_NOFILE, &r);
}

void on_stop_signal(int sig) {
  serve_stop_signal = sig;
  wake_main();
}

// The fields read the clock through time(), which the kernel moves on at its own tick, a few
// milliseconds after the precise clock turns: laid out before it, a second would show twice and
// the next be skipped. Waits for it, a millisecond at a time, kClockSettleMs at most.
void settle_clock() {
  const std::time_t second = std::time_t(now_ms() / kMsPerSecond);
  for (int i = 0; i < kClockSettleMs && std::time(nullptr) < second; ++i) usleep(1000);
}

}  // namespace

bool serve_start(const listen_address& a, std::string* error) {
  raise_file_limit();
  const int fd = open_listener(a, error);
  if (fd < 0) return false;
  wake_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  {
    std::lock_guard<std::mutex> held(hub.lock);
    hub.closing = false;
    hub.frames.clear();
  }
  daemon_handle = MHD_start_daemon(
      MHD_USE_EPOLL_INTERNAL_THREAD | MHD_ALLOW_SUSPEND_RESUME, 0, nullptr, nullptr, on_request, nullptr,
      MHD_OPTION_LISTEN_SOCKET, fd, MHD_OPTION_CONNECTION_LIMIT, unsigned(kMaxConnections + kSpareConnections),
      MHD_OPTION_CONNECTION_TIMEOUT, kIdleSeconds, MHD_OPTION_CONNECTION_MEMORY_LIMIT, kRequestBytes,
      MHD_OPTION_NOTIFY_CONNECTION, on_connection, nullptr, MHD_OPTION_END);
  if (!daemon_handle) {
    *error = "cannot start the web server";
    close(fd);
    return false;
  }
  heartbeat_second = now_ms() / kMsPerSecond;
  return true;
}

int serve_port() { return listening_port; }


void serve_tick() {
  settle_clock();
  display_advance();
  std::set<grid_size> sizes;
  {
    std::lock_guard<std::mutex> held(hub.lock);
    hub.wants_frame = false;
    for (const stream* s : hub.streams) sizes.insert(s->size);
  }
  int need_cols = 0, need_rows = 0;
  screen_needed(&need_cols, &need_rows);
  need_cols = std::max(need_cols, 1);
  need_rows = std::max(need_rows, 1);
  // Composed outside the lock: the display belongs to this thread alone. Blinking text is sent
  // shown; the page blinks it itself, in step with the second.
  std::map<grid_size, std::string> data;
  grid g;
  blink_shown = true;
  for (const grid_size& s : sizes) {
    const int cols = s.first ? s.first : need_cols, rows = s.second ? s.second : need_rows;
    display_frame(&g, cols, rows, 1);
    data[s] = event_data(g, need_cols, need_rows);
  }
  const int64_t second = now_ms() / kMsPerSecond;
  const bool heartbeat = second - heartbeat_second >= kHeartbeatSeconds;
  if (heartbeat) heartbeat_second = second;
  std::vector<MHD_Connection*> ready;
  {
    std::lock_guard<std::mutex> held(hub.lock);
    for (auto it = hub.frames.begin(); it != hub.frames.end();)
      it = data.count(it->first) ? std::next(it) : hub.frames.erase(it);
    for (auto& [size, d] : data) {
      frame_slot& slot = hub.frames[size];
      if (slot.event && slot.data == d) continue;
      slot.event = std::make_shared<const std::string>("id: " + std::to_string(second) + "\n" + d + "\n");
      slot.data = std::move(d);
      slot.version = hub.next_version++;
    }
    collect_ready(heartbeat, &ready);
  }
  for (MHD_Connection* c : ready) MHD_resume_connection(c);
}

void serve_wait(int max_ms) {
  pollfd p{wake_fd, POLLIN, 0};
  const int64_t to_second = kMsPerSecond - now_ms() % kMsPerSecond;
  if (poll(&p, 1, int(std::min<int64_t>(max_ms, to_second))) > 0) {
    uint64_t n = 0;
    (void)!read(wake_fd, &n, sizeof n);
  }
}

void serve_stop() {
  if (!daemon_handle) return;
  const int listener = MHD_quiesce_daemon(daemon_handle);  // no new connections; the socket is ours again
  if (listener >= 0) close(listener);
  std::vector<MHD_Connection*> ready;
  {
    std::lock_guard<std::mutex> held(hub.lock);
    hub.closing = true;
    collect_ready(false, &ready);
  }
  for (MHD_Connection* c : ready) MHD_resume_connection(c);
  MHD_stop_daemon(daemon_handle);
  daemon_handle = nullptr;
  if (wake_fd >= 0) close(wake_fd);
  wake_fd = -1;
}

int run_serve(const listen_address& a) {
  std::signal(SIGPIPE, SIG_IGN);
  std::string error;
  if (!serve_start(a, &error)) {
    std::fprintf(stderr, "yorvane-show: %s\n", error.c_str());
    return cli::exit_status(cli::outcome::display);
  }
  struct sigaction sa {};
  sa.sa_handler = on_stop_signal;
  sigemptyset(&sa.sa_mask);
  for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaction(s, &sa, nullptr);
  const bool everywhere = a.host == "0.0.0.0" || a.host == "[::]";
  std::fprintf(stderr, "yorvane-show: serving %s on http://%s:%d/%s\n", shown_file.c_str(), a.host.c_str(),
               serve_port(), everywhere ? " (every address of this machine: open it by the machine's name)" : "");
  std::fflush(stderr);
  // Ends: at a stop signal.
  while (!serve_stop_signal) {
    serve_tick();
    serve_wait(int(kMsPerSecond));
  }
  serve_stop();
  return kExitSignalBase + serve_stop_signal;
}
