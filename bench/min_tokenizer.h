// The floor the edit tick is compared with: the least any compiler of a data text does. It
// copies the text between field codes into the output as it stands and writes one 42-byte record
// (0, 255 and forty bytes) for each field code, without reading what the code says.
#pragma once

#include <cstddef>
#include <cstdint>

namespace bench {

// Tokenizes n bytes of text into out (room bytes; what does not fit is dropped); returns the
// bytes written.
size_t min_tokenize(const uint8_t* text, size_t n, uint8_t* out, size_t room);

}  // namespace bench
