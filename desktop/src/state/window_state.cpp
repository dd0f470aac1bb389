/*
 * Turns a window state into JSON text and back, fits it to a screen, and loads and saves the file.
 * Loading ends in the parser, which rejects the whole state only for a bad width or height; other
 * bad fields keep their defaults. Parsing knows no screen, so a loaded state still has to pass
 * through fit_to_screen before it is applied.
 */
#include "state/window_state.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <system_error>

#include "velmar_core/files.hpp"

namespace velmar_desktop_lib::state {
namespace {

using Json = nlohmann::json;

// Far beyond any screen; a larger number is a damaged file, not a window.
constexpr int kLargestCoordinate = 100000;

std::optional<int> whole_number(const Json& object, const char* key, int lowest) {
  const auto found = object.find(key);
  if (found == object.end() || !found->is_number_integer()) {
    return std::nullopt;
  }
  // Read wide before narrowing: 4294967297 cast straight to int would become 1 and pass the range
  // check.
  const auto value = found->get<long long>();
  if (value < lowest || value > kLargestCoordinate) {
    return std::nullopt;
  }
  return static_cast<int>(value);
}

}  // namespace

std::optional<WindowState> parse_window_state(std::string_view text) {
  // With exceptions off, damaged text gives a discarded value, which is no object either, so both
  // cases leave by the same return.
  const Json parsed = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (!parsed.is_object()) {
    return std::nullopt;
  }
  WindowState state;
  const auto width = whole_number(parsed, "width", 1);
  const auto height = whole_number(parsed, "height", 1);
  if (!width || !height) {
    return std::nullopt;
  }
  state.width = *width;
  state.height = *height;
  const auto x = whole_number(parsed, "x", -kLargestCoordinate);
  const auto y = whole_number(parsed, "y", -kLargestCoordinate);
  // Half a position is dropped: x without a usable y leaves both unset.
  if (x && y) {
    state.x = x;
    state.y = y;
  }
  if (const auto maximized = parsed.find("maximized");
      maximized != parsed.end() && maximized->is_boolean()) {
    state.maximized = maximized->get<bool>();
  }
  if (const auto zoom = parsed.find("zoom"); zoom != parsed.end() && zoom->is_number()) {
    const double value = zoom->get<double>();
    // clamp would let a NaN through. A finite 10 becomes 3.0, and 0.1 becomes 0.5.
    if (std::isfinite(value)) {
      state.zoom = std::clamp(value, kMinZoom, kMaxZoom);
    }
  }
  return state;
}

std::string serialize_window_state(const WindowState& state) {
  Json out = {{"width", state.width},
              {"height", state.height},
              {"maximized", state.maximized},
              {"zoom", state.zoom}};
  if (state.x && state.y) {
    out["x"] = *state.x;
    out["y"] = *state.y;
  }
  return out.dump() + "\n";
}

WindowState fit_to_screen(WindowState state, Area screen, Size minimum) {
  if (screen.width <= 0 || screen.height <= 0) {
    return state;  // the screen is unknown: nothing to fit to
  }
  // The minimum is applied last and wins: on a screen 800 wide with a minimum of 900 the width is
  // 900.
  state.width = std::max(std::min(state.width, screen.width), minimum.width);
  state.height = std::max(std::min(state.height, screen.height), minimum.height);
  if (state.x && state.y) {
    // A window that would hang off the screen (a monitor since unplugged)
    // is moved back onto it.
    state.x = std::clamp(*state.x, screen.x, screen.x + std::max(0, screen.width - state.width));
    // With a screen at y 0, 1080 high, and a window 800 high, y may be 0 to 280, so 1500 becomes
    // 280. The max keeps the upper bound from falling below the lower one, which clamp does not
    // allow.
    state.y = std::clamp(*state.y, screen.y, screen.y + std::max(0, screen.height - state.height));
  }
  return state;
}

std::optional<WindowState> load_window_state(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    return std::nullopt;
  }
  std::ostringstream text;
  text << in.rdbuf();
  if (!in.good() && !in.eof()) {
    return std::nullopt;
  }
  return parse_window_state(text.str());
}

bool save_window_state(const std::string& path, const WindowState& state) {
  return velmar_core::files::write_atomically(path, serialize_window_state(state)).has_value();
}

}  // namespace velmar_desktop_lib::state
