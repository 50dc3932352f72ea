// yorvane-render: shows what the preview draws for a data text, or its compiled stream.
int main() { return 0; }
