// The display as a web page: an HTTP server (libmicrohttpd) that answers one self-contained page
// and a stream of Server-Sent Events carrying the screen's grid of cells as it changes.
#pragma once

#include <sys/socket.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "screen/grid.h"

constexpr const char* kDefaultServeAddress = "127.0.0.1";  // only this machine, unless told otherwise
constexpr int kMaxConnections = 1000;    // connections served at once; a request past them gets 503
constexpr int kSpareConnections = 32;    // connections past the limit still accepted to be told 503
constexpr unsigned kIdleSeconds = 10;    // a connection that moves no byte for this long is closed
constexpr size_t kRequestBytes = 16384;  // a connection's memory for its request line and headers
constexpr int kStreamSendBytes = 65536;  // the kernel's send buffer of an event stream's socket
constexpr int kHeartbeatSeconds = 15;    // a stream with nothing new gets a comment this often
constexpr int kRetryMs = 1000;           // how soon a browser tries again after losing the stream
constexpr int kMaxServedSide = 400;      // most columns or rows a page may ask its grid to have
constexpr int kMaxFrameSizes = 32;       // distinct grid sizes composed each second at most

// Where the server listens: an IPv4 address, an IPv6 one in brackets, or "localhost".
struct listen_address {
  sockaddr_storage addr{};
  socklen_t len = 0;
  std::string host;  // as it is written in the page's address: 127.0.0.1, [::1]
  int port = 0;
};

// Reads "[ADDRESS:]PORT" (PORT 0 to 65535; 0 takes any free port). False with *why saying what
// is wrong.
bool parse_listen_address(std::string_view s, listen_address* a, std::string* why);

// The grid as the page's rows: one <div> a row, a <span> for each run of cells of one look.
// Every character is written as ASCII: the markup's five characters and everything past ASCII
// as character references, so that no byte of the data text is ever read as markup.
std::string grid_html(const grid& g);

// One event of the stream: the grid's size and the size the text block needs, then the rows,
// one data line each; id is the second it was composed at.
std::string frame_event(const grid& g, int need_cols, int need_rows, int64_t id);

// The page itself and the Content-Security-Policy that admits its inline style and script and
// nothing else.
const std::string& page_html();
const std::string& page_policy();

// Starts the server on a; on failure *error says why (the port in use, an address not of this
// machine). The display must be open.
bool serve_start(const listen_address& a, std::string* error);
// The port the server listens on (the one the system chose for port 0).
int serve_port();
// Brings the display to the present and hands every stream a frame that changed.
void serve_tick();
// Waits for the next second, at most max_ms; returns early when a new stream asks for a grid
// size that has no frame yet, or a signal comes.
void serve_wait(int max_ms);
// Ends every stream and stops the server.
void serve_stop();

// Serves until SIGINT, SIGTERM or SIGHUP; returns the exit status (128 + the signal's number).
int run_serve(const listen_address& a);
