// Fuzz target: a data text compiled and laid out at a wall-clock reading under a zone, both
// passes of the layout, then a second compile (the zone may have switched meanwhile); then,
// without the code memo, compiled reading each code word by word and again reading the codes of
// two keywords and a date straight from their bytes: the two streams must be the same.
#include <cstdint>
#include <string>
#include <vector>

#include "dates/local_time.h"
#include "fuzz/fuzz_support.h"
#include "markup/ob_stream.h"
#include "markup/scanner.h"
#include "platform/headless/headless.h"
#include "preview/layout.h"

FUZZ_TARGET(render_input) {
  fuzz::compile_render_input(data, size);
  render_ob(0);
  render_ob(1);
  parse_file();
  fuzz::check_stream();
  code_memo_on = false;
  direct_codes_on = false;
  parse_file();
  const std::vector<uint8_t> by_words(obbase, obbase + obpos);
  direct_codes_on = true;
  parse_file();
  code_memo_on = true;
  if (std::vector<uint8_t>(obbase, obbase + obpos) != by_words)
    fuzz::fail("a code read directly compiles otherwise than read word by word");
  headless::clear_text_outs();  // the backend records every drawn text; one run's are enough
  zone_reset();
  return 0;
}
