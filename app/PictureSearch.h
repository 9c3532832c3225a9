#pragma once

#include <string>
#include <vector>

namespace overseer {

// Where the program looks for icons.png and font.png, in this order: the
// working directory (as the empty string: the pictures are then opened by
// their plain names), the directory of the program's own file, and the data
// directory installed with it (share/overseer under the installation prefix,
// found from the program's directory, so that a package installed under /usr
// and a build installed under any other prefix both find theirs). Directories
// the system cannot name are left out.
std::vector<std::string> pictureDirectories(const std::string& executableDirectory);

// The first of the directories that holds both pictures (a directory with
// only one of them does not count); the working directory ("") when none does,
// so that loading fails there with "Cannot load pictures.".
std::string findPictureDirectory(const std::vector<std::string>& directories);

// The directory the running program takes its pictures from.
std::string findPictureDirectory();

}  // namespace overseer
