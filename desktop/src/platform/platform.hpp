#pragma once

#include <expected>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

// Narrow interfaces to the desktop's native facilities. The GTK versions live
// in platform/gtk/; a macOS port supplies its own. All calls and callbacks run
// on the main thread.
namespace velmar_desktop_lib::platform {

struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;  // without the dot
};

struct OpenOptions {
  bool multiple = false;
  std::vector<FileFilter> filters;
};

struct SaveOptions {
  std::string default_path;  // a suggested name, or a full path
  std::vector<FileFilter> filters;
};

enum class MessageKind { info, warning, error };

class Dialogs {
 public:
  virtual ~Dialogs() = default;
  // Empty list when cancelled.
  virtual void open(const OpenOptions& options,
                    std::move_only_function<void(std::vector<std::string>)> done) = 0;
  // nullopt when cancelled.
  virtual void save(const SaveOptions& options,
                    std::move_only_function<void(std::optional<std::string>)> done) = 0;
  virtual void message(const std::string& text, const std::string& title, MessageKind kind,
                       std::move_only_function<void()> done) = 0;
};

// The desktop's default applications.
class Opener {
 public:
  virtual ~Opener() = default;
  virtual std::expected<void, std::string> open_url(const std::string& url) = 0;
  virtual std::expected<void, std::string> open_path(const std::string& path) = 0;
  virtual std::expected<void, std::string> reveal_item_in_dir(const std::string& path) = 0;
};

// Events from the host to the page (progress, links, notifications, network),
// beside the page's request-and-answer calls. The page receives each as a
// "velmar-host" DOM event whose detail is {"kind": ..., "detail": ...}.
// Events emitted while no page of the program is loaded are dropped. Unlike
// the other facilities, emit() may be called from any thread: from a worker,
// the event reaches the page before any answer that worker gives after it.
class PageEvents {
 public:
  virtual ~PageEvents() = default;
  virtual void emit(const std::string& kind, const nlohmann::ordered_json& detail) = 0;
};

// The desktop notifications about the user's own work. Whether they are
// wanted is the user's local choice, told by the page.
class Notices {
 public:
  virtual ~Notices() = default;
  virtual void set_enabled(bool enabled) = 0;
  // What was noticed for the user who just signed out is forgotten.
  virtual void signed_out() = 0;
};

// The page's answer to a "close-requested" event.
enum class CloseAnswer {
  wait,   // the page asks the user: the window waits for the answer
  close,  // nothing would be lost, or the user agreed: the window closes
  stay,   // the user keeps the window open
};

// Closing the window: the host asks the page first, so edits not saved are
// not lost without a word.
class WindowClosing {
 public:
  virtual ~WindowClosing() = default;
  virtual void answer(CloseAnswer answer) = 0;
};

}  // namespace velmar_desktop_lib::platform
