// Fuzz target: a data text compiled and laid out at a wall-clock reading under a zone, both
// passes of the layout, then a second compile (the zone may have switched meanwhile).
#include <cstdint>
#include <string>

#include "dates/local_time.h"
#include "fuzz/fuzz_support.h"
#include "markup/scanner.h"
#include "platform/headless/headless.h"
#include "preview/layout.h"

FUZZ_TARGET(render_input) {
  fuzz::compile_render_input(data, size);
  render_ob(0);
  render_ob(1);
  parse_file();
  fuzz::check_stream();
  headless::clear_text_outs();  // the backend records every drawn text; one run's are enough
  zone_reset();
  return 0;
}
