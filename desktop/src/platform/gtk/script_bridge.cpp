#include "platform/gtk/script_bridge.hpp"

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

struct Delivery {
  ReplyTarget target;
  bridge::Outcome outcome;
};

gboolean deliver(gpointer data) {
  auto* delivery = static_cast<Delivery*>(data);
  if (delivery->outcome) {
    const std::string text =
        delivery->outcome->dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    GObjectPtr<JSCValue> value(jsc_value_new_string(delivery->target.context, text.c_str()));
    webkit_script_message_reply_return_value(delivery->target.reply, value.get());
  } else {
    webkit_script_message_reply_return_error_message(delivery->target.reply,
                                                     delivery->outcome.error().c_str());
  }
  return G_SOURCE_REMOVE;
}

void free_delivery(gpointer data) {
  std::unique_ptr<Delivery> delivery(static_cast<Delivery*>(data));
  ReplyTarget::release(delivery->target);
}

gboolean release_only(gpointer data) {
  std::unique_ptr<ReplyTarget> target(static_cast<ReplyTarget*>(data));
  ReplyTarget::release(*target);
  return G_SOURCE_REMOVE;
}

// Runs a function on the main thread: at once when called there, otherwise
// from an idle source of the main context. (g_main_context_invoke would run it
// on the calling worker whenever the main loop is not running, e.g. at exit.)
void run_on_main(GSourceFunc function, gpointer data, GDestroyNotify destroy) {
  GMainContext* main_context = g_main_context_default();
  if (g_main_context_is_owner(main_context)) {
    function(data);
    if (destroy != nullptr) {
      destroy(data);
    }
    return;
  }
  GSource* source = g_idle_source_new();
  // Replies go ahead of idle work (the page is waiting for them).
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(source, function, data, destroy);
  g_source_attach(source, main_context);
  g_source_unref(source);
}

// Answers on the main thread whichever thread calls it.
class ThreadSafeReply {
 public:
  ThreadSafeReply(WebKitScriptMessageReply* reply, JSCContext* context)
      : target_(std::make_unique<ReplyTarget>(
            ReplyTarget{webkit_script_message_reply_ref(reply),
                        static_cast<JSCContext*>(g_object_ref(context))})) {}
  ThreadSafeReply(ThreadSafeReply&&) = default;
  ThreadSafeReply& operator=(ThreadSafeReply&&) = default;
  ~ThreadSafeReply() {
    if (target_) {  // never answered: the page's promise is dropped with the view
      run_on_main(release_only, target_.release(), nullptr);
    }
  }

  void operator()(bridge::Outcome outcome) {
    auto delivery = std::make_unique<Delivery>(*target_, std::move(outcome));
    target_.reset();
    run_on_main(deliver, delivery.release(), free_delivery);
  }

 private:
  std::unique_ptr<ReplyTarget> target_;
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
  GCharPtr text(jsc_value_to_string(message));
  bridge.dispatcher_.dispatch(text.get(), std::move(answer));
  return TRUE;
}

}  // namespace velmar_desktop_lib::platform::gtk
