// The least a C++ program costs here: an empty main, compiled and linked as yorvane-render is
// (the same flags, dynamically linked to the C and C++ libraries), so that the loader's work
// for those libraries is in it too.
int main() {}
