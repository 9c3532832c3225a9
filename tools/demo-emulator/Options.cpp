#include "tools/demo-emulator/Options.h"

#include <cmath>
#include <cstdlib>

#include "scenario/DemoScenarios.h"

namespace {

bool isScenarioName(const std::string& name) {
  if (name == "tour" || name == "zeros") return true;
  for (const std::string& n : overseer::demoScenarioNames())
    if (n == name) return true;
  return false;
}

// A positive number of steps a second, not absurdly many.
std::optional<double> parseSpeed(const std::string& text) {
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (end != text.c_str() + text.size() || !std::isfinite(v) || v <= 0 || v > 1000) return std::nullopt;
  return v;
}

// A step number of the tour (checked against its length when it plays).
std::optional<int> parseFrame(const std::string& text) {
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  return std::stoi(text);
}

}  // namespace

std::optional<DemoOptions> parseDemoOptions(const std::vector<std::string>& args) {
  DemoOptions options;
  bool scenarioGiven = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--scenario" || a == "--speed" || a == "--frame") {
      if (i + 1 >= args.size()) return std::nullopt;
      const std::string& value = args[++i];
      if (a == "--scenario") {
        if (scenarioGiven || !isScenarioName(value)) return std::nullopt;
        options.scenario = value;
        scenarioGiven = true;
      } else if (a == "--speed") {
        const auto speed = parseSpeed(value);
        if (!speed) return std::nullopt;
        options.speed = *speed;
      } else {
        const auto frame = parseFrame(value);
        if (!frame) return std::nullopt;
        options.frame = *frame;
      }
    } else if (a.empty() || a.starts_with("-") || !options.ramFile.empty()) {
      return std::nullopt;
    } else {
      options.ramFile = a;
    }
  }
  if (!options.ramFile.empty() && scenarioGiven) return std::nullopt;
  if (options.frame >= 0 && (!options.ramFile.empty() || options.scenario != "tour")) return std::nullopt;
  return options;
}
