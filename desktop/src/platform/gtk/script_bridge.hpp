#pragma once

#include <webkit2/webkit2.h>

#include <memory>
#include <string>
#include <thread>

#include "bridge/dispatcher.hpp"
#include "platform/platform.hpp"

namespace velmar_desktop_lib::platform::gtk {

// Carries the page's calls (handler "velmar", JSON text) to the dispatcher and
// its answers back as promise results. Only the page's own origin is served.
class ScriptBridge final : public PageEvents {
 public:
  explicit ScriptBridge(std::string page_origin) : page_origin_(std::move(page_origin)) {}
  ~ScriptBridge() override;
  ScriptBridge(const ScriptBridge&) = delete;
  ScriptBridge& operator=(const ScriptBridge&) = delete;

  // Registers the message handler and the link interception script.
  void attach(WebKitUserContentManager* manager);
  // The view whose page may call; forgotten when the view is destroyed, so a
  // message handled after that is refused instead of touching freed memory.
  void set_view(WebKitWebView* view);
  WebKitWebView* view() const { return view_; }
  // The dispatcher that answers the page; set once, before the page loads.
  void set_dispatcher(bridge::Dispatcher* dispatcher) { dispatcher_ = dispatcher; }

  // Any thread; from a worker it goes out on the main thread, in line with
  // that worker's answers.
  void emit(const std::string& kind, const nlohmann::ordered_json& detail) override;

 private:
  static gboolean on_message(WebKitUserContentManager* manager, JSCValue* message,
                             WebKitScriptMessageReply* reply, gpointer self);
  static void on_view_destroyed(GtkWidget* view, gpointer self);

  bridge::Dispatcher* dispatcher_ = nullptr;
  std::string page_origin_;
  WebKitWebView* view_ = nullptr;
  // Events queued by workers check it on the main thread, so none reaches a
  // bridge that is gone.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  // Made on the main thread; events from any other go through the queue.
  std::thread::id main_thread_ = std::this_thread::get_id();
};

}  // namespace velmar_desktop_lib::platform::gtk
