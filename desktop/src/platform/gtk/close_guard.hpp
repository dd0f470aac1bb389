#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

#include "platform/platform.hpp"

namespace velmar_desktop_lib::platform::gtk {

// Holds the window's close (its close button, Ctrl+Q) until the page has
// answered "close-requested". A page that cannot answer never keeps the
// window open: without the program's page the window closes at once, and
// without an answer it closes after a short wait.
class CloseGuard final : public WindowClosing {
 public:
  CloseGuard(std::string page_origin, PageEvents& events, guint answer_wait_ms = 2000)
      : page_origin_(std::move(page_origin)), events_(events), answer_wait_ms_(answer_wait_ms) {}
  ~CloseGuard() override;
  CloseGuard(const CloseGuard&) = delete;
  CloseGuard& operator=(const CloseGuard&) = delete;

  // The window whose closes are held, and the view showing the page.
  void attach(GtkWindow* window, WebKitWebView* view);

  // Main thread only.
  void answer(CloseAnswer answer) override;

 private:
  static gboolean on_delete(GtkWidget* window, GdkEvent* event, gpointer self);
  static void on_destroyed(GtkWidget* window, gpointer self);
  static gboolean on_no_answer(gpointer self);
  void close_now();
  void stop_waiting();

  std::string page_origin_;
  PageEvents& events_;
  guint answer_wait_ms_;
  GtkWindow* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  guint no_answer_timer_ = 0;
  bool asked_ = false;    // a close was requested and not yet answered
  bool closing_ = false;  // the page agreed: the next close goes through
};

}  // namespace velmar_desktop_lib::platform::gtk
