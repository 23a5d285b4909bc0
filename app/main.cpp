// Huepad K takes no command-line arguments and ends with 0 on every path.
#include "app/startup.h"

int main() { return huepad::WinMain(); }
