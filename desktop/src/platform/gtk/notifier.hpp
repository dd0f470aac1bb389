#pragma once

#include <gio/gio.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "bridge/task_pool.hpp"
#include "platform/gtk/gobject_ptr.hpp"
#include "platform/platform.hpp"
#include "velmar_core/api.hpp"
#include "velmar_core/notices.hpp"

namespace velmar_desktop_lib::platform::gtk {

// Checks the server for the user's own news at a fixed pace while the user
// is signed in and wants to know, also with the window minimised, and shows
// each as a desktop notification of the application. A click on one brings
// the route it names back through `open_route`.
class Notifier final : public Notices {
 public:
  using OpenRoute = std::function<void(const std::string& route)>;

  Notifier(GApplication* app, velmar_core::api::ApiClient& client, bridge::TaskPool& pool,
           std::string memory_path, std::chrono::seconds interval, OpenRoute open_route);
  ~Notifier() override;
  Notifier(const Notifier&) = delete;
  Notifier& operator=(const Notifier&) = delete;

  // Checks at once, then every interval; off stops the checks.
  void set_enabled(bool enabled) override;
  void signed_out() override;

 private:
  // What a check brought back from the server.
  struct Answers {
    bool signed_in = false;
    std::optional<velmar_core::notices::Json> dashboard;  // nullopt: the check failed
    std::optional<velmar_core::notices::Json> tasks;
    std::optional<std::optional<long long>> me;  // set once the members were asked
  };

  static gboolean on_tick(gpointer self);
  static void on_open_route(GSimpleAction* action, GVariant* route, gpointer self);
  void start_check();
  void finish_check(Answers answers);
  void show(const velmar_core::notices::Notice& notice);

  GObjectPtr<GApplication> app_;  // a reference: the application may end first
  velmar_core::api::ApiClient& client_;
  bridge::TaskPool& pool_;
  std::string memory_path_;
  std::chrono::seconds interval_;
  OpenRoute open_route_;
  velmar_core::notices::Memory memory_;
  // The user's member id: unknown until asked, then a value or none.
  std::optional<std::optional<long long>> me_;
  bool enabled_ = false;
  bool switched_off_ = false;  // by the user, in this run
  bool checking_ = false;
  guint timer_ = 0;
  unsigned shown_ = 0;
  // Checks end on a pool worker; they find out here whether the notifier
  // still exists when their answer reaches the main thread.
  std::shared_ptr<Notifier*> alive_;
};

}  // namespace velmar_desktop_lib::platform::gtk
