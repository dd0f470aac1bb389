#include "platform/gtk/script_bridge.hpp"

#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "bridge/permissions.hpp"
#include "platform/gtk/gobject_ptr.hpp"
#include "platform/link_interception.hpp"

namespace velmar_desktop_lib::platform::gtk {
namespace {

constexpr const char* kHandlerName = "velmar";

// The WebKit objects of one pending call. They may only be touched on the
// main thread, so whoever ends up holding them hands them back there.
struct ReplyTarget {
  WebKitScriptMessageReply* reply;
  JSCContext* context;

  static void release(ReplyTarget target) {
    webkit_script_message_reply_unref(target.reply);
    g_object_unref(target.context);
  }
};

// One answer on its way to the main thread; without an outcome the call is
// dropped unanswered and only its references are released.
struct Delivery {
  ReplyTarget target{};
  std::optional<bridge::Outcome> outcome;
  // Instead of an answer: work for the main thread (an event from a worker),
  // kept in line with the answers.
  std::move_only_function<void()> task;

  // Main thread only.
  void complete() {
    if (task) {
      task();
      return;
    }
    if (outcome && *outcome) {
      const std::string text =
          (*outcome)->dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
      GObjectPtr<JSCValue> value(jsc_value_new_string(target.context, text.c_str()));
      webkit_script_message_reply_return_value(target.reply, value.get());
    } else if (outcome) {
      webkit_script_message_reply_return_error_message(target.reply, outcome->error().c_str());
    }
    ReplyTarget::release(target);
  }
};

// Answers finished on pool workers wait here for the main thread. The first
// answer of a batch attaches one source of high priority, so the page's
// answers go ahead of drawing and idle work, and a burst of answers costs the
// main loop one wake-up. The queue lives as long as the process; answers still
// queued at exit are dropped with the web view.
class ReplyQueue {
 public:
  static ReplyQueue& instance() {
    static ReplyQueue queue;
    return queue;
  }

  // Any thread. On the main thread itself the answer goes out at once.
  void post(Delivery delivery) {
    if (g_main_context_is_owner(g_main_context_default())) {
      delivery.complete();
      return;
    }
    {
      std::lock_guard lock(mutex_);
      pending_.push_back(std::move(delivery));
      if (scheduled_) {
        return;
      }
      scheduled_ = true;
    }
    // Not g_main_context_invoke: it runs the function on the calling worker
    // whenever the main loop is not running, e.g. at exit.
    GSource* source = g_idle_source_new();
    g_source_set_priority(source, G_PRIORITY_HIGH);
    g_source_set_callback(source, drain, this, nullptr);
    g_source_attach(source, g_main_context_default());
    g_source_unref(source);
  }

 private:
  static gboolean drain(gpointer self) {
    auto& queue = *static_cast<ReplyQueue*>(self);
    std::vector<Delivery> batch;
    {
      std::lock_guard lock(queue.mutex_);
      batch.swap(queue.pending_);
      queue.scheduled_ = false;
    }
    for (Delivery& delivery : batch) {
      delivery.complete();
    }
    return G_SOURCE_REMOVE;
  }

  std::mutex mutex_;
  std::vector<Delivery> pending_;
  bool scheduled_ = false;
};

// Answers on the main thread whichever thread calls it.
class ThreadSafeReply {
 public:
  ThreadSafeReply(WebKitScriptMessageReply* reply, JSCContext* context)
      : target_(ReplyTarget{webkit_script_message_reply_ref(reply),
                            static_cast<JSCContext*>(g_object_ref(context))}) {}
  ThreadSafeReply(ThreadSafeReply&& other) noexcept : target_(std::exchange(other.target_, {})) {}
  ThreadSafeReply& operator=(ThreadSafeReply&&) = delete;
  ThreadSafeReply(const ThreadSafeReply&) = delete;
  ThreadSafeReply& operator=(const ThreadSafeReply&) = delete;
  ~ThreadSafeReply() {
    if (target_) {  // never answered: the page's promise is dropped with the view
      ReplyQueue::instance().post(Delivery{*target_, std::nullopt, nullptr});
    }
  }

  void operator()(bridge::Outcome outcome) {
    ReplyQueue::instance().post(Delivery{*std::exchange(target_, {}), std::move(outcome), nullptr});
  }

 private:
  std::optional<ReplyTarget> target_;
};

}  // namespace

void ScriptBridge::attach(WebKitUserContentManager* manager) {
  g_signal_connect(manager, "script-message-with-reply-received::velmar", G_CALLBACK(on_message),
                   this);
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, kHandlerName,
                                                                         nullptr);
  WebKitUserScript* script =
      webkit_user_script_new(kLinkInterceptionScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
}

ScriptBridge::~ScriptBridge() {
  set_view(nullptr);
}

void ScriptBridge::set_view(WebKitWebView* view) {
  if (view_ != nullptr) {
    g_signal_handlers_disconnect_by_data(view_, this);
  }
  view_ = view;
  if (view_ != nullptr) {
    g_signal_connect(view_, "destroy", G_CALLBACK(on_view_destroyed), this);
  }
}

void ScriptBridge::on_view_destroyed(GtkWidget*, gpointer self) {
  static_cast<ScriptBridge*>(self)->set_view(nullptr);
}

gboolean ScriptBridge::on_message(WebKitUserContentManager*, JSCValue* message,
                                  WebKitScriptMessageReply* reply, gpointer self) {
  auto& bridge = *static_cast<ScriptBridge*>(self);
  ThreadSafeReply answer(reply, jsc_value_get_context(message));
  const char* uri = bridge.view_ != nullptr ? webkit_web_view_get_uri(bridge.view_) : nullptr;
  if (uri == nullptr || !bridge::is_page_uri(uri, bridge.page_origin_)) {
    answer(std::unexpected("вызов отклонён: страница не принадлежит программе"));
    return TRUE;
  }
  if (!jsc_value_is_string(message)) {
    answer(std::unexpected("неверный вызов: ожидается JSON-текст"));
    return TRUE;
  }
  if (bridge.dispatcher_ == nullptr) {
    answer(std::unexpected("вызов отклонён: приложение ещё не готово"));
    return TRUE;
  }
  GCharPtr text(jsc_value_to_string(message));
  bridge.dispatcher_->dispatch(text.get(), std::move(answer));
  return TRUE;
}

void ScriptBridge::emit(const std::string& kind, const nlohmann::ordered_json& detail) {
  if (std::this_thread::get_id() != main_thread_) {
    ReplyQueue::instance().post(
        Delivery{.target = {},
                 .outcome = std::nullopt,
                 .task = [alive = std::weak_ptr<bool>(alive_), this, kind, detail] {
                   if (alive.lock()) {
                     emit(kind, detail);
                   }
                 }});
    return;
  }
  const char* uri = view_ != nullptr ? webkit_web_view_get_uri(view_) : nullptr;
  if (uri == nullptr || !bridge::is_page_uri(uri, page_origin_)) {
    return;
  }
  const nlohmann::ordered_json event = {{"kind", kind}, {"detail", detail}};
  // JSON text is a JavaScript expression; the event is built from it in the
  // page's own world, so nothing of the page is evaluated.
  const std::string script =
      "window.dispatchEvent(new CustomEvent('velmar-host', {detail: " +
      event.dump(-1, ' ', true, nlohmann::ordered_json::error_handler_t::replace) + "}));";
  webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()),
                                      nullptr, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace velmar_desktop_lib::platform::gtk
