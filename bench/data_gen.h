// A generator of dense, realistic data texts for the benchmarks: field codes of every kind
// mixed with text, about one field code per 30 bytes.
#pragma once

#include <cstddef>
#include <string>

namespace bench {

// The largest data file a display takes: its size plus 1,024 must fit 16 bits.
constexpr std::size_t kHeadlineSize = 31743;

// A data text of exactly `size` bytes (title line first, lines ending in CR LF), the same for
// the same size on every run.
std::string dense_data_text(std::size_t size);

}  // namespace bench
