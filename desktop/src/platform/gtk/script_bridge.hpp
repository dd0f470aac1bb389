#pragma once

#include <webkit2/webkit2.h>

#include <string>

#include "bridge/dispatcher.hpp"

namespace velmar_desktop_lib::platform::gtk {

// Carries the page's calls (handler "velmar", JSON text) to the dispatcher and
// its answers back as promise results. Only the page's own origin is served.
class ScriptBridge {
 public:
  ScriptBridge(bridge::Dispatcher& dispatcher, std::string page_origin)
      : dispatcher_(dispatcher), page_origin_(std::move(page_origin)) {}
  ~ScriptBridge();
  ScriptBridge(const ScriptBridge&) = delete;
  ScriptBridge& operator=(const ScriptBridge&) = delete;

  // Registers the message handler and the link interception script.
  void attach(WebKitUserContentManager* manager);
  // The view whose page may call; forgotten when the view is destroyed, so a
  // message handled after that is refused instead of touching freed memory.
  void set_view(WebKitWebView* view);
  WebKitWebView* view() const { return view_; }

 private:
  static gboolean on_message(WebKitUserContentManager* manager, JSCValue* message,
                             WebKitScriptMessageReply* reply, gpointer self);
  static void on_view_destroyed(GtkWidget* view, gpointer self);

  bridge::Dispatcher& dispatcher_;
  std::string page_origin_;
  WebKitWebView* view_ = nullptr;
};

}  // namespace velmar_desktop_lib::platform::gtk
