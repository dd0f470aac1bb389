#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velmar_desktop_lib::cli {

// What the command line asks for. Options are read before anything else
// starts, so "--help" and "--version" answer without a display.
struct CommandLine {
  enum class Action { run, help, version, usage_error };
  Action action = Action::run;
  bool automation = false;  // let WebDriver drive the window
  std::string error;        // for usage_error: what was wrong, one line
  // Links into the program ("velmar-crm://leads/5"), as the desktop passes
  // them; which screen they name is the page's to decide.
  std::vector<std::string> links;
};

inline constexpr std::string_view kLinkScheme = "velmar-crm:";

CommandLine parse_command_line(std::span<char* const> args);

// The texts printed for "--help" and "--version"; `program` is the name the
// program was started by.
std::string help_text(std::string_view program);
std::string version_text();

// Exit status of a malformed command line, as getopt-style programs use.
inline constexpr int kUsageErrorStatus = 2;

}  // namespace velmar_desktop_lib::cli
