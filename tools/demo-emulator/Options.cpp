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

}  // namespace

std::optional<DemoOptions> parseDemoOptions(const std::vector<std::string>& args) {
  DemoOptions options;
  bool scenarioGiven = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--scenario" || a == "--speed") {
      if (i + 1 >= args.size()) return std::nullopt;
      const std::string& value = args[++i];
      if (a == "--scenario") {
        if (scenarioGiven || !isScenarioName(value)) return std::nullopt;
        options.scenario = value;
        scenarioGiven = true;
      } else {
        const auto speed = parseSpeed(value);
        if (!speed) return std::nullopt;
        options.speed = *speed;
      }
    } else if (a.empty() || a.starts_with("-") || !options.ramFile.empty()) {
      return std::nullopt;
    } else {
      options.ramFile = a;
    }
  }
  if (!options.ramFile.empty() && scenarioGiven) return std::nullopt;
  return options;
}
