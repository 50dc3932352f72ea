// Placeholder: the local time model lands with its own change.
#include "dates/local_time.h"
namespace yv { int32_t timezone = kDefaultTimezone; int16_t daylight = 1; }
bool parse_zone_text(const char*, int32_t*, int16_t*) { return false; }
void zone_select(const char*) {}
const char* zone_text() { return ""; }
void zone_init_from_env() {}
void zone_reset() {}
bool dst_applies(int, int, int) { return false; }
tm16 local_reading(time_value) { return {}; }
time_value clock_now() { return 0; }
clock_reading wall_clock() { return {}; }
void clock_fix(const clock_reading&) {}
void clock_use_host() {}
time_value time_of_reading(const clock_reading&) { return 0; }
