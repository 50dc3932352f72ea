// The least a process can be on this machine: no C library, no start-up, one system call that
// ends it. Its CPU is what the kernel spends starting and ending any process at all.
extern "C" [[noreturn]] void _start() {
  asm volatile("mov $60, %%eax\n\txor %%edi, %%edi\n\tsyscall" ::: "rax", "rdi", "rcx", "r11", "memory");
  __builtin_unreachable();
}
