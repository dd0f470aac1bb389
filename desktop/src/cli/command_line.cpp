/*
 * Turns the arguments into one CommandLine in a single pass from left to right, and builds the
 * texts that answer help and version. Links and the automation flag accumulate, while help,
 * version and the first unknown argument end the pass at once. Order therefore matters:
 * "--automation --help" asks for help, but "--bogus --help" is a usage error.
 */
#include "cli/command_line.hpp"

#include <algorithm>
#include <cctype>

#include "app_config.hpp"

namespace velmar_desktop_lib::cli {

namespace {

bool is_link(std::string_view arg) {
  return arg.size() >= kLinkScheme.size() &&
         std::equal(kLinkScheme.begin(), kLinkScheme.end(), arg.begin(), [](char a, char b) {
           return a == std::tolower(static_cast<unsigned char>(b));
         });
}

}  // namespace

CommandLine parse_command_line(std::span<char* const> args) {
  CommandLine line;
  // Skips the program's name; an empty argument list has none, and skipping one there would be out
  // of range.
  for (const char* raw : args.subspan(args.empty() ? 0 : 1)) {
    const std::string_view arg(raw);
    if (arg == "--help" || arg == "-h") {
      line.action = CommandLine::Action::help;
      return line;  // as usual, help wins over whatever follows
    }
    if (arg == "--version") {
      line.action = CommandLine::Action::version;
      return line;
    }
    if (arg == "--automation") {
      line.automation = true;
      continue;
    }
    if (is_link(arg)) {
      // Kept exactly as typed, with nothing after the scheme checked here.
      line.links.emplace_back(arg);
      continue;
    }
    line.action = CommandLine::Action::usage_error;
    // A leading dash makes it an unknown option; anything else, even an empty argument, is
    // reported as an extra one.
    line.error = arg.starts_with("-") ? "неизвестный параметр «" + std::string(arg) + "»"
                                      : "лишний аргумент «" + std::string(arg) + "»";
    return line;
  }
  return line;
}

std::string help_text(std::string_view program) {
  const std::string name(program);
  return "Использование: " + name + " [ПАРАМЕТР] [velmar-crm://ЭКРАН]\n" +
         std::string(config::kDescription) +
         ".\n"
         "\n"
         "  -h, --help      показать эту справку и выйти\n"
         "      --version   показать версию и выйти\n"
         "      --automation\n"
         "                  разрешить управление окном через WebDriver (для тестов)\n"
         "\n"
         "Программа работает в одном экземпляре: повторный запуск выводит на передний\n"
         "план уже открытое окно. Ссылка velmar-crm://leads/5 (objects/7, clients/3,\n"
         "tasks и другие разделы) открывает экран в этом окне.\n";
}

std::string version_text() {
  return std::string(config::kProductName) + " " + std::string(config::kPackageVersion) +
         "\nСервер CRM: " + std::string(config::kBaseUrl) + "\n";
}

}  // namespace velmar_desktop_lib::cli
