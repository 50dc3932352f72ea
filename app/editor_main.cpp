// yorvane-editor: the editor on the Qt backend.
int main() { return 0; }
