// The X server helpers shared by the window and application tests.
#include "support/XSession.cpp"
