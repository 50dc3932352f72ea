// Tests of the web page's pieces that need no server: the listening address, the grid written as
// the page's markup, and the events of the stream.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <string>

#include "show/serve.h"

namespace {

// Tables of input and expected result drive the address parser through what it accepts and what it
// refuses. The grid tests turn raw bytes into a one-row grid and compare the markup exactly, so a
// changed class name, span or line end fails here. The event test lays such a grid out as two rows
// and checks the framing around its markup. The last test searches the page and its policy for
// ways to load something from elsewhere.
TEST(ServeAddress, ReadsAddressAndPort) {
  struct row {
    const char* text;
    int family;
    const char* host;
    int port;
  };
  const row rows[] = {
      {"8080", AF_INET, "127.0.0.1", 8080},  // this machine only unless told otherwise
      {"0.0.0.0:8080", AF_INET, "0.0.0.0", 8080},
      {"192.168.1.20:80", AF_INET, "192.168.1.20", 80},
      {"localhost:0", AF_INET, "127.0.0.1", 0},
      {"[::1]:65535", AF_INET6, "[::1]", 65535},
      {"[::]:8080", AF_INET6, "[::]", 8080},
  };
  for (const row& r : rows) {
    listen_address a;
    std::string why;
    ASSERT_TRUE(parse_listen_address(r.text, &a, &why)) << r.text << ": " << why;
    EXPECT_EQ(a.addr.ss_family, r.family) << r.text;
    EXPECT_EQ(a.host, r.host) << r.text;
    EXPECT_EQ(a.port, r.port) << r.text;
  }
}

TEST(ServeAddress, RefusesWithReason) {
  struct row {
    const char* text;
    const char* why;  // a piece of the reason
  };
  // A sign or a leading zero is refused, although a plain number conversion would read +80 and 080
  // as 80.
  const row rows[] = {
      {"", "port"},
      {"http", "port"},
      {"65536", "out of range"},
      {"+80", "port"},
      {"080", "port"},
      {"8080:", "port"},
      {"300.1.1.1:80", "not an address"},
      {"example.com:80", "not an address"},
      {"::1:80", "not an address"},  // an IPv6 address goes in brackets
      {"[::1]", "port"},
      {"[127.0.0.1]:80", "not an address"},
      {":80", "not an address"},
  };
  for (const row& r : rows) {
    listen_address a;
    std::string why;
    EXPECT_FALSE(parse_listen_address(r.text, &a, &why)) << r.text;
    EXPECT_NE(why.find(r.why), std::string::npos) << r.text << ": " << why;
  }
}

grid text_grid(const std::string& bytes) {
  grid g;
  g.cols = int(bytes.size());
  g.rows = 1;
  g.cells.resize(bytes.size());
  // The cast through uint8_t matters where char is signed: 0xE9 would otherwise widen to
  // 0xFFFFFFE9 instead of 0xE9.
  for (size_t i = 0; i < bytes.size(); ++i) g.cells[i].ch = char32_t(uint8_t(bytes[i]));
  return g;
}

TEST(ServeGrid, EveryByteOfTheTextIsEscaped) {
  struct row {
    // A std::string with a given length, because a plain C string would end at the zero byte of
    // the last row.
    std::string bytes;
    const char* html;
  };
  const row rows[] = {
      {"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
      {"a&b \"c\" 'd'", "a&amp;b &quot;c&quot; &#39;d&#39;"},
      {"&lt;", "&amp;lt;"},
      {"caf\xE9", "caf&#xE9;"},              // Latin-1 as a character reference
      {std::string("\x07\x0A\x0D\x85", 4), "????"},  // control bytes show as a question mark
      {std::string("\0", 1), "?"},
  };
  for (const row& r : rows)
    EXPECT_EQ(grid_html(text_grid(r.bytes)), std::string("<div><span class=\"f15 b0\">") + r.html + "</span></div>\n")
        << r.html;
}

TEST(ServeGrid, RunsOfOneLookShareASpan) {
  grid g = text_grid("ab cd");
  g.cells[2].fg = 14;
  g.cells[2].bg = 1;
  g.cells[3].fg = 14;
  g.cells[3].bg = 1;
  // Cells 2 and 3 have the same colours, so blink alone must split them into two spans.
  g.cells[3].blink = true;
  // The cell still holds 'd' in ch; the expected &#x2554; shows that a border piece wins over the
  // character.
  g.cells[4].part = piece::top_left;
  g.cells[4].style = kStyleDouble;
  EXPECT_EQ(grid_html(g),
            "<div><span class=\"f15 b0\">ab</span><span class=\"f14 b1\"> </span>"
            "<span class=\"f14 b1 k\">c</span><span class=\"f15 b0\">&#x2554;</span></div>\n");
}

TEST(ServeEvent, DataLinesAreAsciiAndEndTheEvent) {
  grid g = text_grid(std::string("x\n<\xFF", 4));
  // Cells lie row by row, so the four become "x\n" above "<\xFF". The newline must come out as a
  // question mark, since a raw one would break the data line.
  g.rows = 2;
  g.cols = 2;
  const std::string e = frame_event(g, 1, 1, 42);
  EXPECT_EQ(e, "id: 42\ndata: 2 2 1 1\ndata: <div><span class=\"f15 b0\">x?</span></div>\n"
               "data: <div><span class=\"f15 b0\">&lt;&#xFF;</span></div>\n\n");
  for (unsigned char c : e) EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7F)) << int(c);
}

TEST(ServePage, SelfContained) {
  const std::string& p = page_html();
  EXPECT_EQ(p.find(" src="), std::string::npos);
  EXPECT_EQ(p.find(" href="), std::string::npos);
  EXPECT_EQ(p.find("url("), std::string::npos);
  EXPECT_EQ(p.find("@import"), std::string::npos);
  const std::string& csp = page_policy();
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(csp.rfind("default-src 'none';", 0), 0u) << csp;
  EXPECT_EQ(csp.find("unsafe"), std::string::npos) << csp;
}

}  // namespace
