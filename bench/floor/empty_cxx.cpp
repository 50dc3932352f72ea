// The least a C++ program costs here: an empty main, compiled and linked as yorvane-render is.
// Built twice (bench/CMakeLists.txt): yv_floor_cxx keeps the C and C++ libraries loaded, so that
// the loader's work for the C++ runtime is in it too; yv_floor_libc is left as the linker leaves
// an empty main, with the C library alone.
int main() {}
