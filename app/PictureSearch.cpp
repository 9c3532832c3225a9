#include "app/PictureSearch.h"

#include <filesystem>
#include <system_error>

#include "platform/Program.h"

namespace overseer {

namespace {

namespace fs = std::filesystem;

bool holdsPicture(const std::string& directory, const char* name) {
    std::error_code error;
    const fs::path path = directory.empty() ? fs::path(name) : fs::path(directory) / name;
    // A file or a link to one; a directory of that name is no picture.
    return fs::is_regular_file(path, error);
}

}  // namespace

std::vector<std::string> pictureDirectories(const std::string& executableDirectory) {
    std::vector<std::string> directories{std::string()};
    if (!executableDirectory.empty()) {
        directories.push_back(executableDirectory);
        // The data directory as the installation lays it out relative to the
        // program's own directory (bin/ -> share/overseer), fixed when built.
        const fs::path data(OVERSEER_DATA_FROM_BIN);
        directories.push_back((data.is_absolute() ? data : fs::path(executableDirectory) / data).string());
    }
    return directories;
}

std::string findPictureDirectory(const std::vector<std::string>& directories) {
    for (const std::string& directory : directories) {
        if (holdsPicture(directory, "icons.png") && holdsPicture(directory, "font.png")) {
            return directory;
        }
    }
    return {};
}

std::string findPictureDirectory() { return findPictureDirectory(pictureDirectories(platform::executableDirectory())); }

}  // namespace overseer
