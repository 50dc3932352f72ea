// Fixture: a date file that reaches up into the compiler.
#include "dates/local_time.h"
#include "markup/scanner.h"
