#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "bridge/commands.hpp"
#include "bridge/connection_watch.hpp"
#include "bridge/file_grants.hpp"
#include "bridge/pending_link.hpp"
#include "bridge/task_pool.hpp"
#include "platform/platform.hpp"

namespace velmar_desktop_lib::bridge {

using commands::Json;
using commands::Outcome;
// Called at most once per call, on the main thread or on a pool worker; a
// call the page cancelled is dropped unanswered.
using Reply = std::move_only_function<void(Outcome)>;

// What the commands work with; owned by run() and outliving the dispatcher.
struct Services {
  velmar_core::api::ApiClient& client;
  platform::Dialogs& dialogs;
  platform::Opener& opener;
  TaskPool& pool;
  FileGrants& grants;
  platform::PageEvents& events;
  ConnectionWatch& connection;
  PendingLink& links;
  platform::Notices& notices;
  platform::WindowClosing& closing;
};

// What the commands work with, and the calls the page named (its requestId)
// that are still running, for cancel_request.
struct Context : Services {
  std::unordered_map<std::string, velmar_core::api::CallId> in_flight;
};

// Routes the page's calls: parse, permission check, argument check, then run
// the command at once (logout, the native facilities), on the client's loop
// (requests, uploads, downloads: the main loop) or on the task pool (sign-in).
// Called on the main thread. auth_status waits, off the main thread, for the
// stored sign-in to have been read.
class Dispatcher {
 public:
  Dispatcher(std::string window_label, Services services)
      : window_label_(std::move(window_label)), context_{services, {}} {}

  // message: the page's JSON text {"cmd": "...", "args": {...}}.
  void dispatch(std::string_view message, Reply reply);

 private:
  std::string window_label_;
  Context context_;
};

}  // namespace velmar_desktop_lib::bridge
