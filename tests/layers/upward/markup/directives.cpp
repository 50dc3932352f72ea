// Fixture: a part of the compiler that reaches up into the parts that read through it.
#include "markup/reader.h"
#include "markup/ob_stream.h"
#include "markup/keywords.h"
#include "markup/scanner.h"
