// tx66: the pop-up telephone directory and dialer. (Start-up comes next.)
int main() { return 0; }
