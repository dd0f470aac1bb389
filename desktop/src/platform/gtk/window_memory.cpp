/*
 * Restores a window's size, position, maximised state and page zoom from a file, and writes them
 * back as the user changes them. GTK signals and zoom keys update one shared state, and each real
 * change restarts a short timer that ends in a write. Destroying the window or this object writes
 * at once whatever is still waiting. The zoom given to the view is the remembered zoom times the
 * desktop's text scale, and only the former is stored.
 */
#include "platform/gtk/window_memory.hpp"

#include <algorithm>
#include <cmath>

#include "platform/gtk/gobject_ptr.hpp"

namespace velmar_desktop_lib::platform::gtk {
namespace {

// Moving or resizing sends a stream of events; the file is written once
// the window has been still for a moment.
constexpr guint kSaveDelayMs = 400;
// Three steps up from 1.0 give 1.1, 1.21 and 1.33 after rounding; three down give 1.21, 1.1 and
// 1.0 again, as long as no limit cuts in.
constexpr double kZoomStep = 1.1;
// gtk-xft-dpi is in 1/1024 dots per inch; 96 dpi is a scale of 1.
constexpr double kUnscaledXftDpi = 96.0 * 1024.0;

// A display need not name a primary monitor, so the first one stands in; with no monitor at all
// the area is empty.
state::Area work_area(GtkWindow* window) {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  if (monitor == nullptr && gdk_display_get_n_monitors(display) > 0) {
    monitor = gdk_display_get_monitor(display, 0);
  }
  if (monitor == nullptr) {
    return {};
  }
  GdkRectangle area{};
  gdk_monitor_get_workarea(monitor, &area);
  return {area.x, area.y, area.width, area.height};
}

// For example, 147456 is 144 dpi and gives a scale of 1.5.
double text_scale(GtkSettings* settings) {
  gint dpi = 0;
  g_object_get(settings, "gtk-xft-dpi", &dpi, nullptr);
  return dpi > 0 ? dpi / kUnscaledXftDpi : 1.0;  // -1: the default
}

}  // namespace

WindowMemory::WindowMemory(GtkWindow* window, WebKitWebView* view, std::string path,
                           state::Size first, state::Size minimum)
    : window_(window),
      view_(view),
      settings_(gtk_widget_get_settings(GTK_WIDGET(window))),
      path_(std::move(path)) {
  // The state must be loaded before the zoom is applied from it, and the handlers are connected
  // last, so they start from the restored values.
  restore(first, minimum);
  add_zoom_keys();
  apply_zoom();
  g_signal_connect(window_, "configure-event", G_CALLBACK(on_configure), this);
  g_signal_connect(window_, "window-state-event", G_CALLBACK(on_window_state), this);
  g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);
  g_signal_connect(settings_, "notify::gtk-xft-dpi", G_CALLBACK(on_text_scale), this);
}

WindowMemory::~WindowMemory() {
  flush();
  // The settings object is shared and outlives the window, so its handler has to be removed here
  // even when the window has already gone.
  g_signal_handlers_disconnect_by_data(settings_, this);
  if (window_ != nullptr) {
    g_signal_handlers_disconnect_by_data(window_, this);
  }
}

void WindowMemory::restore(state::Size first, state::Size minimum) {
  state_.width = first.width;
  state_.height = first.height;
  // A remembered state replaces the defaults as a whole; either one is then fitted to the current
  // screen, which may have changed since the last run.
  if (const auto remembered = state::load_window_state(path_)) {
    state_ = *remembered;
  }
  state_ = state::fit_to_screen(state_, work_area(window_), minimum);
  gtk_window_set_default_size(window_, state_.width, state_.height);
  // Without both coordinates, as on a first run, the placement is left to the window manager.
  if (state_.x && state_.y) {
    gtk_window_move(window_, *state_.x, *state_.y);
  }
  if (state_.maximized) {
    gtk_window_maximize(window_);
  }
}

void WindowMemory::add_zoom_keys() {
  GObjectPtr<GtkAccelGroup> keys(gtk_accel_group_new());
  for (const guint key : {GDK_KEY_equal, GDK_KEY_plus, GDK_KEY_KP_Add, GDK_KEY_minus,
                          GDK_KEY_KP_Subtract, GDK_KEY_0, GDK_KEY_KP_0}) {
    gtk_accel_group_connect(keys.get(), key, GDK_CONTROL_MASK, GTK_ACCEL_VISIBLE,
                            g_cclosure_new(G_CALLBACK(on_zoom_key), this, nullptr));
  }
  // Ctrl+Shift+= is how "+" is typed on many layouts.
  gtk_accel_group_connect(
      keys.get(), GDK_KEY_plus, static_cast<GdkModifierType>(GDK_CONTROL_MASK | GDK_SHIFT_MASK),
      GTK_ACCEL_VISIBLE, g_cclosure_new(G_CALLBACK(on_zoom_key), this, nullptr));
  // The window takes its own reference to the group, so the local one may go at the end of the
  // scope.
  gtk_window_add_accel_group(window_, keys.get());
}

void WindowMemory::apply_zoom() {
  webkit_web_view_set_zoom_level(view_, text_scale(settings_) * state_.zoom);
}

// Each call starts the wait anew: changes at 0, 100 and 200 ms lead to one write at about 600 ms.
void WindowMemory::changed() {
  dirty_ = true;
  if (save_timer_ != 0) {
    g_source_remove(save_timer_);
  }
  save_timer_ = g_timeout_add(kSaveDelayMs, on_save_timer, this);
}

void WindowMemory::flush() {
  if (save_timer_ != 0) {
    g_source_remove(save_timer_);
    save_timer_ = 0;
  }
  if (dirty_) {
    // Cleared whether or not the write succeeds, so a failed one is tried again only after the
    // next change.
    dirty_ = false;
    // A state that cannot be written is only a convenience lost.
    (void)state::save_window_state(path_, state_);
  }
}

gboolean WindowMemory::on_save_timer(gpointer data) {
  auto& self = *static_cast<WindowMemory*>(data);
  // The source ends by the return value below; forgetting its id first keeps flush() from removing
  // it a second time.
  self.save_timer_ = 0;
  self.flush();
  return G_SOURCE_REMOVE;
}

gboolean WindowMemory::on_configure(GtkWidget*, GdkEventConfigure*, gpointer data) {
  auto& self = *static_cast<WindowMemory*>(data);
  // The maximised size is not the size to come back to.
  if (!self.state_.maximized) {
    int width = 0;
    int height = 0;
    int x = 0;
    int y = 0;
    gtk_window_get_size(self.window_, &width, &height);
    gtk_window_get_position(self.window_, &x, &y);
    // Events that change nothing do not restart the timer. An unset x or y differs from every
    // number, so the first position is always recorded.
    if (width != self.state_.width || height != self.state_.height || x != self.state_.x ||
        y != self.state_.y) {
      self.state_.width = width;
      self.state_.height = height;
      self.state_.x = x;
      self.state_.y = y;
      self.changed();
    }
  }
  // FALSE lets GTK's other handlers see the event too.
  return FALSE;
}

gboolean WindowMemory::on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
  auto& self = *static_cast<WindowMemory*>(data);
  if ((event->changed_mask & GDK_WINDOW_STATE_MAXIMIZED) != 0) {
    self.state_.maximized = (event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
    self.changed();
  }
  return FALSE;
}

void WindowMemory::on_destroy(GtkWidget*, gpointer data) {
  auto& self = *static_cast<WindowMemory*>(data);
  // Saves while the state is still at hand, then clears the pointer so that the destructor does
  // not touch a destroyed window.
  self.flush();
  g_signal_handlers_disconnect_by_data(self.window_, data);
  self.window_ = nullptr;
}

void WindowMemory::on_text_scale(GObject*, GParamSpec*, gpointer data) {
  static_cast<WindowMemory*>(data)->apply_zoom();
}

gboolean WindowMemory::on_zoom_key(GtkAccelGroup*, GObject*, guint key, GdkModifierType,
                                   gpointer data) {
  auto& self = *static_cast<WindowMemory*>(data);
  double zoom = self.state_.zoom;
  if (key == GDK_KEY_0 || key == GDK_KEY_KP_0) {
    zoom = 1.0;
  } else if (key == GDK_KEY_minus || key == GDK_KEY_KP_Subtract) {
    zoom /= kZoomStep;
  } else {
    zoom *= kZoomStep;
  }
  // Whole percents, so repeated steps come back to exactly 100 %.
  zoom = std::clamp(std::round(zoom * 100.0) / 100.0, state::kMinZoom, state::kMaxZoom);
  // At a zoom limit the clamped value stays the same, so further presses neither touch the view
  // nor cause a write.
  if (zoom != self.state_.zoom) {
    self.state_.zoom = zoom;
    self.apply_zoom();
    self.changed();
  }
  // TRUE marks the key as handled, also when the zoom did not change.
  return TRUE;
}

}  // namespace velmar_desktop_lib::platform::gtk
