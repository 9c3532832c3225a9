// overseer-inspect: the program's own views run offline on a RAM dump, or on
// the RAM of the running emulator taken through the program's own link.
// Writes a JSON account of what the views would show, pictures of both
// windows and, for bug reports, the RAM it used.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>

#include "Inspection.h"
#include "app/PictureSearch.h"
#include "atlas/AreaPicture.h"
#include "atlas/AtlasExport.h"
#include "atlas/AtlasFormat.h"
#include "serve/StateAccount.h"
#include "emulator/RamSnapshot.h"
#include "emulator/SteemMemory.h"
#include "PngWriter.h"

namespace overseer {

namespace {

// A dump file must have exactly this many bytes, because inspect() hands the RAM on as a bare
// pointer without its length.
constexpr std::size_t kRamSize = 1048576;

// Turns an option's "X,Y" into a cell of the 64 by 32 map. A bad text is thrown as CLI11's own
// error type, so main reports it the same way as an unknown option.
std::optional<std::pair<int, int>> parseCell(const std::string& text, const char* what) {
    int x = 0;
    int y = 0;
    char extra = 0;
    // The final %c is there to catch trailing text. "12,5" fills two fields and passes; "12,5x"
    // fills three and "12" only one, so both are refused. The range test runs only once both
    // numbers have been read.
    if (std::sscanf(text.c_str(), "%d,%d%c", &x, &y, &extra) != 2 || x < 0 || x >= 64 || y < 0 || y >= 32)
        throw CLI::ValidationError(what, "expects X,Y with X in 0..63 and Y in 0..31, got \"" + text + "\"");
    return std::make_pair(x, y);
}

// The on/off check on each option has already refused other words by the time this runs, so false
// here means "off".
bool parseSwitch(const std::string& text) { return text == "on"; }

// The whole RAM of the running emulator, found and read as the program does,
// and where it was found; throws std::runtime_error saying why when it cannot.
std::vector<std::uint8_t> readEmulatorRam(nlohmann::ordered_json& found) {
    SteemMemory memory;
    RamSnapshot snapshot;
    // A nonzero result means the copy failed. It becomes an exception so that main can print it
    // together with the errors thrown while attaching, and end with status 2.
    if (memory.readAll(snapshot.data()) != 0) throw std::runtime_error("Cannot read STEem memory.");
    // Without an attachment the caller's JSON stays null, and main then leaves the "emulator"
    // entry out of the account.
    if (const auto at = memory.attachment()) {
        found = {{"process", at->processName},
                 {"pid", at->processId},
                 {"layout", std::string(at->layout)},
                 {"ramSize", at->ramSize},
                 {"address", at->address}};
    }
    // The snapshot ends with this function, so its bytes are copied into a vector, the same form
    // in which main holds a dump file.
    return std::vector<std::uint8_t>(snapshot.data(), snapshot.data() + snapshot.size());
}

// --atlas FILE --export DIR: each area's picture, the atlas and a page to
// print. The atlas file is only read, never changed.
int exportAtlasFile(const std::string& atlasPath, const std::string& folder) {
    // Exit status 2 stands for an input that cannot be read or parsed, 1 for a failure after that,
    // while painting or writing. main keeps to the same split.
    std::ifstream in(atlasPath, std::ios::binary);
    if (!in) {
        std::cerr << "overseer-inspect: cannot read " << atlasPath << "\n";
        return 2;
    }
    // The braces matter: with parentheses this line could be parsed as a function declaration. The
    // stream buffer iterators take every byte as it is, white space included.
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const AtlasParse parsed = atlasFromJson(text);
    if (!parsed.ok()) {
        std::cerr << "overseer-inspect: " << atlasPath << " is not a readable atlas: " << parsed.error << "\n";
        return 2;
    }
    try {
        AreaPainter painter(findPictureDirectory());
        // exportAtlas reports its own failures as text, and an empty text means success.
        // Exceptions are handled separately below. It gets the PNG writer as a callback, so the
        // choice of encoder stays in this tool.
        const std::string error =
            exportAtlas(parsed.areas,
                        folder,
                        painter,
                        [](const std::filesystem::path& path, const std::uint32_t* pixels, int width, int height) {
                            return writePngRgb(path.string(), pixels, width, height);
                        });
        if (!error.empty()) {
            std::cerr << "overseer-inspect: " << error << "\n";
            return 1;
        }
    } catch (const std::exception& e) {
        std::cerr << "overseer-inspect: " << e.what()
                  << " (icons.png and font.png are looked for in the working directory, beside this tool"
                     " and in its installed data directory)\n";
        return 1;
    }
    return 0;
}

}  // namespace

}  // namespace overseer

using namespace overseer;

// Parses the options, then either exports an atlas and ends, or gets the RAM from a file or the
// emulator, runs the views once and writes the outputs asked for. They are written in the order
// RAM, JSON, main window, monitor window, and the first failure ends the run, so later ones are
// then not written.
int main(int argc, char** argv) {
    CLI::App cli{"Runs Overseer's views offline on a RAM dump of the Atari (1,048,576 bytes)."};
    std::string target;
    std::string cursor;
    std::string fullPath = "on";
    std::string includeClipboards = "on";
    std::string unveil = "off";
    std::string fullMaze = "off";
    std::string jsonPath;
    std::string mainPng;
    std::string monitorPng;
    std::string ramPath;
    std::string saveRamPath;
    bool fromEmulator = false;
    std::string atlasPath;
    std::string exportFolder;
    const auto onOff = CLI::IsMember({"on", "off"});
    cli.add_option("--target", target, "route target cell X,Y");
    cli.add_option("--cursor", cursor, "cell under the pointer X,Y");
    cli.add_option("--full-path", fullPath, "\"Full path\" (default on)")->check(onOff);
    cli.add_option("--include-clipboards", includeClipboards, "\"Include clipboards\" (default on)")->check(onOff);
    cli.add_option("--unveil", unveil, "\"Unveil all clipboards\" (default off)")->check(onOff);
    cli.add_option("--full-maze", fullMaze, "\"Show full maze\" (default off)")->check(onOff);
    cli.add_option("--json", jsonPath, "write the JSON account to FILE, or - for standard output");
    cli.add_option("--main", mainPng, "write the main window's picture to FILE.png");
    cli.add_option("--monitor", monitorPng, "write the monitor window's picture to FILE.png");
    cli.add_option("--save-ram", saveRamPath, "write the RAM it used to FILE (1,048,576 bytes)");
    auto* ramFile = cli.add_option("RAM_FILE", ramPath, "the RAM dump");
    // A flag and a positional file would name two sources for the same RAM, so CLI11 refuses the
    // pair.
    cli.add_flag("--from-emulator", fromEmulator, "take the RAM from the running emulator instead of a file")
        ->excludes(ramFile);
    auto* atlasOption = cli.add_option("--atlas", atlasPath, "an atlas file (with --export)")->excludes(ramFile);
    cli.add_option(
           "--export", exportFolder, "write each area of the atlas as a PNG, the atlas as JSON and index.html into DIR")
        ->needs(atlasOption);
    // Named by its text here, since --export is added after --atlas. Together with the needs()
    // above, this makes either option without the other a parse error.
    atlasOption->needs("--export");

    overseer::InspectOptions options;
    // The checks after parse() throw CLI11 errors too, so they share its handler and its way of
    // printing.
    try {
        cli.parse(argc, argv);
        if (!target.empty()) options.target = parseCell(target, "--target");
        if (!cursor.empty()) options.cursor = parseCell(cursor, "--cursor");
        // The excludes() calls above cover only RAM_FILE, so this pair is checked by hand.
        if (!atlasPath.empty() && fromEmulator) throw CLI::ExcludesError("--atlas", "--from-emulator");
        // One source has to be given: a dump, the emulator or an atlas. --export alone does not
        // reach this test, because it needs --atlas.
        if (!fromEmulator && ramPath.empty() && atlasPath.empty())
            throw CLI::RequiredError("RAM_FILE or --from-emulator");
    } catch (const CLI::ParseError& e) {
        // Asking for --help also arrives here as an exception; exit() prints the help and returns
        // 0 for it, and an error message with a nonzero status for real errors.
        return cli.exit(e);
    }
    // Atlas mode ends here, before any RAM is loaded, so the view options and the other output
    // files have no effect on it.
    if (!atlasPath.empty()) return overseer::exportAtlasFile(atlasPath, exportFolder);
    options.fullPath = parseSwitch(fullPath);
    options.includeClipboards = parseSwitch(includeClipboards);
    options.unveil = parseSwitch(unveil);
    options.fullMaze = parseSwitch(fullMaze);
    // The pictures are found as the program finds them: in the working
    // directory, beside this tool, or in the installed data directory.
    options.pictureDirectory = overseer::findPictureDirectory();

    std::vector<std::uint8_t> ram;
    // Starts as null and is filled only by readEmulatorRam(), so null later tells that the RAM
    // came from a file.
    nlohmann::ordered_json emulator;
    if (fromEmulator) {
        try {
            ram = readEmulatorRam(emulator);
        } catch (const std::exception& e) {
            std::cerr << "overseer-inspect: " << e.what() << "\n";
            return 2;
        }
    } else {
        std::ifstream in(ramPath, std::ios::binary);
        if (!in) {
            std::cerr << "overseer-inspect: cannot read " << ramPath << "\n";
            return 2;
        }
        ram.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        // Checked after reading rather than by asking for the file's size, so the message can give
        // the number of bytes really read.
        if (ram.size() != kRamSize) {
            std::cerr << "overseer-inspect: " << ramPath << " holds " << ram.size()
                      << " bytes; a RAM dump holds exactly " << kRamSize << " bytes\n";
            return 2;
        }
    }

    // Saved first, so a bug report has the RAM even when the views fail.
    if (!saveRamPath.empty()) {
        std::ofstream out(saveRamPath, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(ram.data()), static_cast<std::streamsize>(ram.size()));
        if (!out) {
            std::cerr << "overseer-inspect: cannot write " << saveRamPath << "\n";
            return 1;
        }
    }

    // Declared outside the try block because the account and both pictures are used after it.
    overseer::InspectResult result;
    try {
        result = overseer::inspect(ram, options);
    } catch (const std::exception& e) {
        std::cerr << "overseer-inspect: " << e.what()
                  << " (icons.png and font.png are looked for in the working directory, beside this tool"
                     " and in its installed data directory)\n";
        return 1;
    }

    // Where the RAM came from, when it came from a running emulator.
    if (!emulator.is_null()) result.account["emulator"] = emulator;
    if (!jsonPath.empty()) {
        const std::string text = overseer::accountText(result.account) + "\n";
        // "-" sends the account to standard output. Errors go to standard error, so a program
        // reading the output gets nothing but the JSON.
        if (jsonPath == "-") {
            std::cout << text;
        } else {
            std::ofstream out(jsonPath, std::ios::binary);
            if (!(out << text)) {
                std::cerr << "overseer-inspect: cannot write " << jsonPath << "\n";
                return 1;
            }
        }
    }
    // An empty path means the picture was not asked for, and the && then skips the writer. The
    // width and height must be the ones inspect() sized mainPixels with, since the writer gets
    // only a pointer.
    if (!mainPng.empty() &&
        !overseer::writePngRgb(mainPng, result.mainPixels.data(), overseer::kMainWidth, overseer::kMainHeight)) {
        std::cerr << "overseer-inspect: cannot write " << mainPng << "\n";
        return 1;
    }
    // The same rule with the monitor's own, smaller dimensions.
    if (!monitorPng.empty() &&
        !overseer::writePngRgb(
            monitorPng, result.monitorPixels.data(), overseer::kMonitorWidth, overseer::kMonitorHeight)) {
        std::cerr << "overseer-inspect: cannot write " << monitorPng << "\n";
        return 1;
    }
    return 0;
}
