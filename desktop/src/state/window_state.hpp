#pragma once

#include <optional>
#include <string>
#include <string_view>

// The window's size, place, maximised state and zoom between starts: kept in
// a small file of the user's state folder. Plain data, no GTK.
namespace velmar_desktop_lib::state {

struct WindowState {
  int width = 0;
  int height = 0;
  std::optional<int> x;  // the window manager may not tell or allow a position
  std::optional<int> y;
  bool maximized = false;
  double zoom = 1.0;  // the user's own zoom, on top of the desktop's text scaling
};

struct Size {
  int width = 0;
  int height = 0;
};

// A screen's work area in desktop coordinates.
struct Area {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

inline constexpr double kMinZoom = 0.5;
inline constexpr double kMaxZoom = 3.0;

// nullopt for text that is not a whole, sensible state: such a file is
// ignored and the first-start size is used.
std::optional<WindowState> parse_window_state(std::string_view text);
std::string serialize_window_state(const WindowState& state);

// The state as it may be applied on the work area `screen`: never larger
// than it nor smaller than `minimum`, and placed on it.
WindowState fit_to_screen(WindowState state, Area screen, Size minimum);

// The file's state, or nullopt when it is missing or cannot be read.
std::optional<WindowState> load_window_state(const std::string& path);
// Writes through a temporary file and a rename, so a crash never leaves half
// a file. Creates the folder. False when it could not be written.
bool save_window_state(const std::string& path, const WindowState& state);

}  // namespace velmar_desktop_lib::state
