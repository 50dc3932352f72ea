// Placeholder: field evaluation lands with its own change.
#include "dates/field_eval.h"
char* render_data(char* s, int32_t, int32_t, int16_t, int16_t, int16_t, int16_t, int16_t, float,
                  int16_t, int16_t) { s[0] = 0; return s; }
char* render_number(char* s, double, int16_t) { s[0] = 0; return s; }
char* render_wday(time_value, char* s) { s[0] = 0; return s; }
char* render_month(time_value, char* s) { s[0] = 0; return s; }
char* render_year(time_value, int16_t, char* s) { s[0] = 0; return s; }
