// Field evaluation: one field record into the text that stands in its place at this moment,
// and the small formatters of numbers, weekdays, months and years.
#pragma once

#include <cstdint>

#include "dates/local_time.h"

constexpr int kFieldTextMax = 100;  // every text made here is shorter than this

// Writes the field's text into s (room for at least 300 bytes) and returns s.
char* render_data(char* s, int32_t per1, int32_t per2, int16_t pya1, int16_t pya2,
                  int16_t operation, int16_t whatshow, int16_t format, float multiplier,
                  int16_t mult, int16_t comma);

char* render_number(char* s, double number, int16_t comma);
char* render_wday(time_value per1, char* s);
char* render_month(time_value per1, char* s);
char* render_year(time_value per1, int16_t shift, char* s);
