#include "platform/gtk/application.hpp"

namespace velmar_desktop_lib::platform::gtk {

Application::Application(const std::string& app_id, bool unique)
    : app_(gtk_application_new(app_id.c_str(),
                               unique ? G_APPLICATION_DEFAULT_FLAGS : G_APPLICATION_NON_UNIQUE)) {
  g_signal_connect(app_.get(), "activate", G_CALLBACK(on_activate), this);
}

std::expected<int, std::string> Application::run(char* program_name, OpenWindow open_window) {
  open_window_ = std::move(open_window);
  // Options were read already; GApplication gets none to parse. Without a
  // session bus it runs on as a separate instance.
  char* argv[] = {program_name, nullptr};
  const int status = g_application_run(G_APPLICATION(app_.get()), 1, argv);
  if (!failure_.empty()) {
    return std::unexpected(failure_);
  }
  return status;
}

void Application::on_activate(GApplication* app, gpointer data) {
  auto& self = *static_cast<Application*>(data);
  if (self.opened_) {
    // Another start of the program, or the desktop asking for the window.
    if (GList* windows = gtk_application_get_windows(GTK_APPLICATION(app))) {
      gtk_window_present(GTK_WINDOW(windows->data));
    }
    return;
  }
  self.opened_ = true;
  auto window = self.open_window_();
  if (!window) {
    self.failure_ = window.error();
    return;  // no window holds the application, so it ends
  }
  gtk_window_set_application(*window, GTK_APPLICATION(app));
}

}  // namespace velmar_desktop_lib::platform::gtk
