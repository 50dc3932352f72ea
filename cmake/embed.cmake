# Turns a text file into a C++ source that defines it as the char array kHelpDocument.
file(READ ${IN} content HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${content}")
file(WRITE ${OUT} "// Generated from ${IN}; do not edit.\n#include \"editor/resources.h\"\nconst char kHelpDocument[] = {${bytes}0x00};\n")
