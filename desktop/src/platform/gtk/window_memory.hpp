#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

#include "state/window_state.hpp"

namespace velmar_desktop_lib::platform::gtk {

// Keeps the window's size, position, maximised state and zoom in a state
// file, and puts them back on the next start. Also owns the zoom: the
// desktop's text scaling times the user's own (Ctrl+=, Ctrl+-, Ctrl+0).
class WindowMemory {
 public:
  // Applies the remembered state; call before the window is shown. `first`
  // is the size of a first start, `minimum` the smallest allowed.
  WindowMemory(GtkWindow* window, WebKitWebView* view, std::string path, state::Size first,
               state::Size minimum);
  ~WindowMemory();
  WindowMemory(const WindowMemory&) = delete;
  WindowMemory& operator=(const WindowMemory&) = delete;

  // Writes the state now, if it changed since the last write.
  void flush();

 private:
  static gboolean on_configure(GtkWidget* window, GdkEventConfigure* event, gpointer self);
  static gboolean on_window_state(GtkWidget* window, GdkEventWindowState* event, gpointer self);
  static void on_destroy(GtkWidget* window, gpointer self);
  static void on_text_scale(GObject* settings, GParamSpec* property, gpointer self);
  static gboolean on_zoom_key(GtkAccelGroup* group, GObject* window, guint key,
                              GdkModifierType modifiers, gpointer self);
  static gboolean on_save_timer(gpointer self);

  void restore(state::Size first, state::Size minimum);
  void add_zoom_keys();
  void apply_zoom();
  void changed();

  GtkWindow* window_;
  WebKitWebView* view_;
  GtkSettings* settings_;
  std::string path_;
  state::WindowState state_;
  bool dirty_ = false;
  guint save_timer_ = 0;
};

}  // namespace velmar_desktop_lib::platform::gtk
