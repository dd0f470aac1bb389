/*
 * Turns two desktop signals, a network change and a GTK theme change, into page events, sent only
 * when the boolean they carry differs from the one stored. The contrast side also keeps a user
 * script in the view's content manager while contrast is high, so later page loads start out
 * marked. Both watchers pass themselves as signal data and disconnect by that same pointer,
 * because the monitor and the settings are shared objects that outlive them.
 */
#include "platform/gtk/desktop_watch.hpp"

#include <nlohmann/json.hpp>
#include <string_view>

#include "platform/gtk/gobject_ptr.hpp"

namespace velmar_desktop_lib::platform::gtk {
namespace {

// Runs as the document element appears, before the page's own script and
// first paint, so a high-contrast desktop never flashes the default colours.
constexpr const char* kHighContrastScript = "document.documentElement.dataset.contrast = 'more';";

}  // namespace

NetworkWatch::NetworkWatch(PageEvents& events)
    : events_(events),
      monitor_(g_network_monitor_get_default()),
      available_(g_network_monitor_get_network_available(monitor_) != FALSE) {
  g_signal_connect(monitor_, "network-changed", G_CALLBACK(on_changed), this);
}

NetworkWatch::~NetworkWatch() {
  g_signal_handlers_disconnect_by_data(monitor_, this);
}

void NetworkWatch::on_changed(GNetworkMonitor*, gboolean available, gpointer self) {
  auto& watch = *static_cast<NetworkWatch*>(self);
  // The signal also fires for changes of routes while the network stays up.
  const bool now = available != FALSE;
  if (now == watch.available_) {
    return;
  }
  watch.available_ = now;
  watch.events_.emit("network", nlohmann::ordered_json{{"available", now}});
}

bool wants_high_contrast(const char* gtk_theme_env, const char* theme_name) {
  // An empty GTK_THEME counts as unset. A filled one wins outright: "Adwaita" there gives false
  // even when the theme setting is "HighContrast".
  const char* name =
      gtk_theme_env != nullptr && gtk_theme_env[0] != '\0' ? gtk_theme_env : theme_name;
  return name != nullptr && std::string_view(name).find("HighContrast") != std::string_view::npos;
}

ContrastWatch::ContrastWatch(WebKitWebView* view, PageEvents& events)
    : content_(webkit_web_view_get_user_content_manager(view)),
      events_(events),
      settings_(gtk_settings_get_default()) {
  if (settings_ != nullptr) {
    g_signal_connect(settings_, "notify::gtk-theme-name", G_CALLBACK(on_theme_changed), this);
  }
  // The signal reports only later changes, so the state at start is read by a direct call. If
  // contrast is already high, this installs the script and emits "contrast" from inside the
  // constructor, so events must be ready by then.
  on_theme_changed(settings_, nullptr, this);
}

ContrastWatch::~ContrastWatch() {
  if (settings_ != nullptr) {
    g_signal_handlers_disconnect_by_data(settings_, this);
  }
  // Gives up this object's own reference only; content_ is not touched, since the view owning it
  // may already be gone.
  if (script_ != nullptr) {
    webkit_user_script_unref(script_);
  }
}

void ContrastWatch::on_theme_changed(GtkSettings* settings, GParamSpec*, gpointer self) {
  GCharPtr name;
  // Without settings the name stays null and GTK_THEME alone decides.
  if (settings != nullptr) {
    char* value = nullptr;
    g_object_get(settings, "gtk-theme-name", &value, nullptr);
    name.reset(value);
  }
  static_cast<ContrastWatch*>(self)->apply(wants_high_contrast(g_getenv("GTK_THEME"), name.get()));
}

void ContrastWatch::apply(bool high) {
  const bool changed = high != high_ || (high && script_ == nullptr);
  if (!changed) {
    return;
  }
  high_ = high;
  // The content manager holds its own reference, so the script must be removed there as well as
  // released here.
  if (script_ != nullptr) {
    webkit_user_content_manager_remove_script(content_, script_);
    webkit_user_script_unref(script_);
    script_ = nullptr;
  }
  if (high) {
    script_ = webkit_user_script_new(kHighContrastScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                     WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content_, script_);
  }
  events_.emit("contrast", nlohmann::ordered_json{{"high", high}});
}

}  // namespace velmar_desktop_lib::platform::gtk
