#pragma once

#include <gio/gio.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>

#include "platform/platform.hpp"

namespace velmar_desktop_lib::platform::gtk {

// Tells the page `network {available}` when the system's network comes or
// goes (GNetworkMonitor). It only says a route exists; whether the CRM server
// answers is for a request to find out, which the page then sends.
class NetworkWatch {
 public:
  explicit NetworkWatch(PageEvents& events);
  ~NetworkWatch();
  NetworkWatch(const NetworkWatch&) = delete;
  NetworkWatch& operator=(const NetworkWatch&) = delete;

 private:
  static void on_changed(GNetworkMonitor* monitor, gboolean available, gpointer self);

  PageEvents& events_;
  GNetworkMonitor* monitor_;  // the process's default monitor, not owned
  bool available_;
};

// Whether the desktop asks for high contrast: GTK_THEME, else the theme
// setting, names a high-contrast theme ("HighContrast", "HighContrastInverse").
bool wants_high_contrast(const char* gtk_theme_env, const char* theme_name);

// Puts the desktop's high-contrast wish on the page: a script that runs
// before every load of the page marks the document, and a change while the
// program runs is told as `contrast {high}`.
class ContrastWatch {
 public:
  ContrastWatch(WebKitWebView* view, PageEvents& events);
  ~ContrastWatch();
  ContrastWatch(const ContrastWatch&) = delete;
  ContrastWatch& operator=(const ContrastWatch&) = delete;

 private:
  static void on_theme_changed(GtkSettings* settings, GParamSpec*, gpointer self);
  void apply(bool high);

  WebKitUserContentManager* content_;  // owned by the view
  PageEvents& events_;
  GtkSettings* settings_;  // the default screen's, not owned
  WebKitUserScript* script_ = nullptr;
  bool high_ = false;
};

}  // namespace velmar_desktop_lib::platform::gtk
