// A generator of dense, realistic data texts for the benchmarks: field codes of every kind
// mixed with text, about one field code per 30 bytes.
#include "bench/data_gen.h"

#include <cstdint>

namespace bench {
namespace {

// The pieces a display's author writes, each a field code with a little text around it.
const char* const kPieces[] = {
    "%Days Until 12/25% days to go",
    "%Since 7/4/1976 Years% yrs",
    "%Until 1/1 12:00AM Hours% h",
    "%Weeks Until Friday% wk",
    "%Until 12/25/2010 YMD Days%d",
    "%Months Since 3/15/1990 YM%",
    "%WDay%, %Month% %MDay%",
    "%Date% at %Time%",
    "%TimeMS% %AMPM%",
    "%Year% %YDay% %MonthN%",
    "%Center%Welcome%Left%",
    "\tTab\tstop",
    "%If Before 12/25%soon%EndIf%",
    "%If On 1/1 D%New Year!%EndIf%",
    "%Seconds Until 6/1/2009 Comma%",
    "%Minutes Since 8:00AM NoComma%",
    "%Days Until 10/31 * 24 Plus%",
    "%Right%%Hours Until 5:00PM - 1%",
    "%Caption \"Countdown\" FG_Yellow%",
    "%BK_Blue Blink%text%NoBlink%",
    "%DST%%NoDST%%Rem a comment%",
    "100%% sure %Days Until 2/14%",
};
constexpr std::size_t kPieceCount = sizeof kPieces / sizeof kPieces[0];

}  // namespace

std::string dense_data_text(std::size_t size) {
  std::string out = "% Title \"Benchmark display\" DOSF%\r\n";
  uint32_t seed = 12345;
  std::size_t line = 0;
  while (out.size() < size) {
    seed = seed * 1103515245u + 12345u;  // a fixed linear congruential sequence
    const char* piece = kPieces[(seed >> 16) % kPieceCount];
    out += piece;
    line += 1;
    out += (line % 2 == 0) ? "\r\n" : " ";
  }
  out.resize(size);
  // A cut at the end must not leave a half line end.
  if (!out.empty() && out.back() == '\r') out.back() = ' ';
  return out;
}

}  // namespace bench
