// Field evaluation: one field record into the text that stands in its place at this moment,
// and the small formatters of numbers, weekdays, months and years.
#pragma once

#include <cstdint>

#include "dates/local_time.h"

constexpr int kFieldTextMax = 100;  // every text made here fits, its terminating zero included

// Each function below writes at most kFieldTextMax bytes into s, whatever its input, and
// returns s.

// The field's text at this moment. The field's daylight-saving bit (comma bit 1) becomes the
// zone's daylight flag from here on; the zone's offset is left as it is.
char* render_data(char* s, int32_t per1, int32_t per2, int16_t pya1, int16_t pya2,
                  int16_t operation, int16_t whatshow, int16_t format, float multiplier,
                  int16_t mult, int16_t comma);

// What render_data does with a field's daylight-saving bit (comma bit 1) before anything else:
// the zone's daylight flag becomes it. For a caller that already has the field's text.
void follow_field_daylight(int16_t comma);

// A whole number ("%.0f", halves rounded as the C library does), with thousands commas when
// comma is nonzero; magnitudes too large for a field text are written in a short "%g" form.
char* render_number(char* s, double number, int16_t comma);
char* render_wday(time_value per1, char* s);
char* render_month(time_value per1, char* s);
// The year of per1 plus shift; years of 0 and below as "N B.C." (year 0 is 1 B.C.).
char* render_year(time_value per1, int16_t shift, char* s);
