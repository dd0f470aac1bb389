#include "platform/gtk/close_guard.hpp"

#include "bridge/permissions.hpp"

namespace velmar_desktop_lib::platform::gtk {

CloseGuard::~CloseGuard() {
  stop_waiting();
  if (window_ != nullptr) {
    g_signal_handlers_disconnect_by_data(window_, this);
  }
}

void CloseGuard::attach(GtkWindow* window, WebKitWebView* view) {
  window_ = window;
  view_ = view;
  g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), this);
  g_signal_connect(window_, "destroy", G_CALLBACK(on_destroyed), this);
}

gboolean CloseGuard::on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  auto& self = *static_cast<CloseGuard*>(data);
  if (self.closing_) {
    return FALSE;
  }
  const char* uri = self.view_ != nullptr ? webkit_web_view_get_uri(self.view_) : nullptr;
  if (uri == nullptr || !bridge::is_page_uri(uri, self.page_origin_)) {
    return FALSE;  // no page of the program to lose anything
  }
  // Asked again while the page asks the user: the page may hang in its
  // question, so the wait starts over instead of holding the window for good.
  self.asked_ = true;
  self.stop_waiting();
  self.no_answer_timer_ = g_timeout_add(self.answer_wait_ms_, on_no_answer, data);
  self.events_.emit("close-requested", nlohmann::ordered_json::object());
  return TRUE;
}

void CloseGuard::on_destroyed(GtkWidget*, gpointer data) {
  auto& self = *static_cast<CloseGuard*>(data);
  self.stop_waiting();
  self.window_ = nullptr;
  self.view_ = nullptr;
}

gboolean CloseGuard::on_no_answer(gpointer data) {
  auto& self = *static_cast<CloseGuard*>(data);
  self.no_answer_timer_ = 0;
  self.close_now();
  return G_SOURCE_REMOVE;
}

void CloseGuard::answer(CloseAnswer answer) {
  if (!asked_) {
    return;  // the page closes the window only when the user asked for it
  }
  switch (answer) {
    case CloseAnswer::wait:
      stop_waiting();
      break;
    case CloseAnswer::close:
      close_now();
      break;
    case CloseAnswer::stay:
      stop_waiting();
      asked_ = false;
      break;
  }
}

void CloseGuard::close_now() {
  stop_waiting();
  asked_ = false;
  if (window_ != nullptr) {
    closing_ = true;
    gtk_window_close(window_);
  }
}

void CloseGuard::stop_waiting() {
  if (no_answer_timer_ != 0) {
    g_source_remove(no_answer_timer_);
    no_answer_timer_ = 0;
  }
}

}  // namespace velmar_desktop_lib::platform::gtk
