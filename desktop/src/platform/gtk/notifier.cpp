#include "platform/gtk/notifier.hpp"

#include <filesystem>
#include <system_error>
#include <utility>

#include "platform/gtk/gobject_ptr.hpp"

namespace velmar_desktop_lib::platform::gtk {
namespace {

namespace notices = velmar_core::notices;

constexpr const char* kOpenRouteAction = "open-route";

// A check's answers on their way from a pool worker to the main thread.
struct Arrival {
  std::weak_ptr<Notifier*> notifier;
  std::move_only_function<void(Notifier&)> deliver;
};

gboolean deliver(gpointer data) {
  std::unique_ptr<Arrival> arrival(static_cast<Arrival*>(data));
  if (const auto notifier = arrival->notifier.lock()) {
    arrival->deliver(**notifier);
  }
  return G_SOURCE_REMOVE;
}

}  // namespace

Notifier::Notifier(GApplication* app, velmar_core::api::ApiClient& client, bridge::TaskPool& pool,
                   std::string memory_path, std::chrono::seconds interval, OpenRoute open_route)
    : app_(G_APPLICATION(g_object_ref(app))),
      client_(client),
      pool_(pool),
      memory_path_(std::move(memory_path)),
      interval_(interval),
      open_route_(std::move(open_route)),
      memory_(notices::load_memory(memory_path_)),
      alive_(std::make_shared<Notifier*>(this)) {
  GObjectPtr<GSimpleAction> action(g_simple_action_new(kOpenRouteAction, G_VARIANT_TYPE_STRING));
  g_signal_connect(action.get(), "activate", G_CALLBACK(on_open_route), this);
  g_action_map_add_action(G_ACTION_MAP(app_.get()), G_ACTION(action.get()));
}

Notifier::~Notifier() {
  if (timer_ != 0) {
    g_source_remove(timer_);
  }
  g_action_map_remove_action(G_ACTION_MAP(app_.get()), kOpenRouteAction);
}

void Notifier::set_enabled(bool enabled) {
  if (enabled == enabled_) {
    return;
  }
  enabled_ = enabled;
  if (timer_ != 0) {
    g_source_remove(timer_);
    timer_ = 0;
  }
  if (!enabled) {
    switched_off_ = true;
    return;
  }
  if (switched_off_) {
    // Switched on again: what came meanwhile is not news. (The first switch
    // on of a run is not this: news since the last run is still news.)
    memory_.started = false;
  }
  timer_ = g_timeout_add_seconds(static_cast<guint>(interval_.count()), on_tick, this);
  start_check();
}

gboolean Notifier::on_tick(gpointer data) {
  static_cast<Notifier*>(data)->start_check();
  return G_SOURCE_CONTINUE;
}

void Notifier::start_check() {
  if (checking_) {
    return;  // a slow server: the check under way counts for this round
  }
  checking_ = true;
  pool_.post([&client = client_, me = me_, notifier = std::weak_ptr(alive_)]() mutable {
    Answers answers;
    answers.signed_in = client.is_authenticated();
    if (answers.signed_in) {
      if (auto dashboard = client.request("GET", "/api/v1/dashboard", std::nullopt)) {
        answers.dashboard = std::move(*dashboard);
      }
    }
    if (answers.dashboard && !me) {
      // A role that may not read the team leaves the due-soon kind out.
      auto members = client.request("GET", "/api/v1/team/members", std::nullopt);
      me = members ? notices::my_member_id(*members) : std::nullopt;
      answers.me = me;
    }
    if (answers.dashboard && me && *me) {
      if (auto tasks = client.request("GET", notices::tasks_path(**me), std::nullopt)) {
        answers.tasks = std::move(*tasks);
      }
    }
    auto arrival = std::make_unique<Arrival>(
        std::move(notifier), [answers = std::move(answers)](Notifier& self) mutable {
          self.finish_check(std::move(answers));
        });
    GSource* source = g_idle_source_new();
    g_source_set_callback(source, deliver, arrival.release(), nullptr);
    g_source_attach(source, g_main_context_default());
    g_source_unref(source);
  });
}

void Notifier::signed_out() {
  // The next user starts afresh, and nothing of this one stays.
  memory_ = {};
  me_.reset();
  std::error_code ignored;
  std::filesystem::remove(memory_path_, ignored);
}

void Notifier::finish_check(Answers answers) {
  checking_ = false;
  if (!answers.signed_in) {
    signed_out();
    return;
  }
  if (answers.me) {
    me_ = answers.me;
  }
  if (!enabled_ || !answers.dashboard) {
    return;  // switched off meanwhile, or the server did not answer: next round
  }
  const std::string before = notices::serialize_memory(memory_);
  const auto found =
      notices::check(memory_, *answers.dashboard, answers.tasks, notices::Clock::now());
  // Written before showing, so a crash cannot bring the same notice twice;
  // a quiet round writes nothing.
  if (notices::serialize_memory(memory_) != before) {
    (void)notices::save_memory(memory_path_, memory_);
  }
  for (const auto& notice : found) {
    show(notice);
  }
}

void Notifier::show(const notices::Notice& notice) {
  GObjectPtr<GNotification> shown(g_notification_new(notice.title.c_str()));
  if (!notice.body.empty()) {
    g_notification_set_body(shown.get(), notice.body.c_str());
  }
  g_notification_set_default_action_and_target_value(
      shown.get(), (std::string("app.") + kOpenRouteAction).c_str(),
      g_variant_new_string(notice.route.c_str()));
  const std::string id = "notice-" + std::to_string(++shown_);
  g_application_send_notification(app_.get(), id.c_str(), shown.get());
}

void Notifier::on_open_route(GSimpleAction*, GVariant* route, gpointer data) {
  auto& self = *static_cast<Notifier*>(data);
  self.open_route_(g_variant_get_string(route, nullptr));
}

}  // namespace velmar_desktop_lib::platform::gtk
