// A program that starts the C library, linked as yorvane-render is (-static), and does nothing
// more: the least a run of any program on the C library costs on this machine.
int main() { return 0; }
