#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "bridge/commands.hpp"
#include "bridge/file_grants.hpp"
#include "bridge/task_pool.hpp"
#include "platform/platform.hpp"

namespace velmar_desktop_lib::bridge {

using commands::Json;
using commands::Outcome;
// Called exactly once per call, on the main thread or on a pool worker.
using Reply = std::move_only_function<void(Outcome)>;

// What the commands work with; owned by run() and outliving the dispatcher.
struct Services {
  velmar_core::api::ApiClient& client;
  platform::Dialogs& dialogs;
  platform::Opener& opener;
  TaskPool& pool;
  FileGrants& grants;
  platform::PageEvents& events;
  platform::WindowClosing& closing;
};

// Routes the page's calls: parse, permission check, argument check, then run
// the command at once (logout, auth_status, the native facilities) or on the
// task pool (network commands). Called on the main thread. auth_status waits,
// off the main thread, for the stored sign-in to have been read.
class Dispatcher {
 public:
  Dispatcher(std::string window_label, Services services)
      : window_label_(std::move(window_label)), services_(services) {}

  // message: the page's JSON text {"cmd": "...", "args": {...}}.
  void dispatch(std::string_view message, Reply reply);

 private:
  std::string window_label_;
  Services services_;
};

}  // namespace velmar_desktop_lib::bridge
