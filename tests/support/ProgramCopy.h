#pragma once

// The built program copied alone into a directory of its own. It finds
// pictures in its working directory, beside itself and in ../share/overseer:
// the build's own copy has them beside it, a lone copy has none, so a test
// decides where they are.

#include <filesystem>
#include <string>

namespace overseer::testing {

// Copies the program to root/bin/overseer (root/bin is made) and returns its
// path.
inline std::string copyProgramAlone(const std::filesystem::path& root) {
    namespace fs = std::filesystem;
    fs::create_directories(root / "bin");
    const fs::path program = root / "bin" / "overseer";
    fs::copy_file(fs::path(OVERSEER_BIN_DIR) / "overseer", program, fs::copy_options::overwrite_existing);
    return program.string();
}

}  // namespace overseer::testing
