/*
 * Turns the command line into a DemoOptions in one pass, refusing the whole line at the first
 * argument it cannot accept. Small helpers check each value's text and return nothing when it does
 * not fit, which the parser passes on as its own empty result. Conflicts between options are
 * judged only after the loop, since arguments may come in any order.
 */
#include "tools/demo-emulator/Options.h"

#include <cmath>
#include <cstdlib>

#include "scenario/DemoScenarios.h"
#include "tools/demo-layouts/AllocatorHeader.h"

namespace overseer {

namespace {

bool isScenarioName(const std::string& name) {
    // These two are accepted by name here because main handles them itself, without a scene
    // lookup.
    if (name == "tour" || name == "zeros") return true;
    for (const std::string& n : overseer::demoScenarioNames())
        if (n == name) return true;
    return false;
}

// A positive number up to limit.
std::optional<double> parsePositive(const std::string& text, double limit) {
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // The end check refuses trailing text ("3x"); the finite check is needed for "nan", which
    // would pass both comparisons. Zero is refused too, so "--move-every 0" is an error although 0
    // is the default.
    if (end != text.c_str() + text.size() || !std::isfinite(v) || v <= 0 || v > limit) return std::nullopt;
    return v;
}

// One of the RAM sizes offered, in KiB.
std::optional<unsigned> parseRamSize(const std::string& text) {
    for (const unsigned kib : kRamSizesKiB)
        if (text == std::to_string(kib)) return kib;
    return std::nullopt;
}

// A step number of the tour (checked against its length when it plays).
std::optional<int> parseFrame(const std::string& text) {
    // Nine digits at most, so the largest value, 999999999, fits a 32-bit int and stoi cannot
    // throw. No sign gets through, which keeps -1 free to mean "not given".
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return std::stoi(text);
}

}  // namespace

std::optional<DemoOptions> parseDemoOptions(const std::vector<std::string>& args) {
    DemoOptions options;
    // Tells an explicit "--scenario tour" from the default, which holds the same text.
    bool scenarioGiven = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--scenario" || a == "--speed" || a == "--frame" || a == "--layout" || a == "--ram-size" ||
            a == "--move-every") {
            if (i + 1 >= args.size()) return std::nullopt;
            const std::string& value = args[++i];
            if (a == "--scenario") {
                if (scenarioGiven || !isScenarioName(value)) return std::nullopt;
                options.scenario = value;
                scenarioGiven = true;
            } else if (a == "--speed") {
                // Steps a second, not absurdly many.
                const auto speed = parsePositive(value, 1000);
                if (!speed) return std::nullopt;
                options.speed = *speed;
            } else if (a == "--layout") {
                // main dereferences the shape found for this name without a check, so an unknown
                // name must stop here.
                if (findMemoryShape(value) == nullptr) return std::nullopt;
                options.layout = value;
            } else if (a == "--ram-size") {
                const auto kib = parseRamSize(value);
                if (!kib) return std::nullopt;
                options.ramSizeKiB = *kib;
            } else if (a == "--move-every") {
                // Up to a day.
                const auto seconds = parsePositive(value, 86400);
                if (!seconds) return std::nullopt;
                options.moveEvery = *seconds;
            } else {
                // Only --frame is left here; another option added to the list above needs its own
                // branch before this one.
                const auto frame = parseFrame(value);
                if (!frame) return std::nullopt;
                options.frame = *frame;
            }
        } else if (a == "--leave-copy") {
            options.leaveCopy = true;
        } else if (a == "--frame-counter") {
            options.frameCounter = true;
#ifdef __linux__
        } else if (a == "--no-dump") {
            options.noDump = true;
        } else if (a == "--map-library") {
            if (i + 1 >= args.size() || args[i + 1].empty() || !options.mappedLibrary.empty()) return std::nullopt;
            options.mappedLibrary = args[++i];
#endif
        } else if (a.empty() || a.starts_with("-") || !options.ramFile.empty()) {
            return std::nullopt;
        } else {
            options.ramFile = a;
        }
    }
    if (!options.ramFile.empty() && scenarioGiven) return std::nullopt;
    // The scenario still reads "tour" when a RAM file is given, so the file has to be tested
    // separately.
    if (options.frame >= 0 && (!options.ramFile.empty() || options.scenario != "tour")) return std::nullopt;
    return options;
}

}  // namespace overseer
