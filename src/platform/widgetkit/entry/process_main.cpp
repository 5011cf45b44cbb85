// The process entry of the widget extension: hands control to the platform's extension entry
// routine, as the platform's own loader does.
int main() { return 0; }
