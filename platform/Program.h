#pragma once

#include <string>

// What the program needs to know about itself from the operating system: where
// its own file lies, and how to answer someone who started it from a command
// line. Linux provides them in platform/linux, Windows in platform/win32.
namespace overseer::platform {

// The directory holding the running program's file, without a trailing
// separator; empty when the system cannot tell.
std::string executableDirectory();

// Writes text for whoever started the program: to standard output, or to
// standard error when it reports an error. A Windows program of the graphical
// kind has no console of its own: it writes to the standard handles it was
// given (a redirection), else to the console of the program that started it,
// else it shows the text in a box with this title.
void writeToUser(const std::string& text, bool error, const char* boxTitle);

}  // namespace overseer::platform
