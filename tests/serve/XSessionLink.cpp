// The X server and child process helpers shared with the window tests.
#include "support/XSession.cpp"
