#include "platform/gtk/application.hpp"

namespace velmar_desktop_lib::platform::gtk {

Application::Application(const std::string& app_id, bool unique)
    : app_(gtk_application_new(
          app_id.c_str(), static_cast<GApplicationFlags>(
                              G_APPLICATION_HANDLES_OPEN |
                              (unique ? G_APPLICATION_DEFAULT_FLAGS : G_APPLICATION_NON_UNIQUE)))) {
  g_signal_connect(app_.get(), "activate", G_CALLBACK(on_activate), this);
  g_signal_connect(app_.get(), "open", G_CALLBACK(on_open), this);
}

std::expected<int, std::string> Application::run(char* program_name,
                                                 const std::vector<std::string>& links,
                                                 OpenWindow open_window, OpenLinks open_links) {
  open_window_ = std::move(open_window);
  open_links_ = std::move(open_links);
  // Options were read already; GApplication gets only the links, which it
  // hands to the running instance's "open". Without a session bus it runs on
  // as a separate instance.
  std::vector<char*> argv{program_name};
  for (const std::string& link : links) {
    argv.push_back(const_cast<char*>(link.c_str()));
  }
  argv.push_back(nullptr);
  const int status =
      g_application_run(G_APPLICATION(app_.get()), static_cast<int>(argv.size() - 1), argv.data());
  if (!failure_.empty()) {
    return std::unexpected(failure_);
  }
  return status;
}

bool Application::show_window(GApplication* app) {
  if (opened_) {
    // Another start of the program, or the desktop asking for the window.
    if (GList* windows = gtk_application_get_windows(GTK_APPLICATION(app))) {
      gtk_window_present(GTK_WINDOW(windows->data));
    }
    return true;
  }
  opened_ = true;
  auto window = open_window_();
  if (!window) {
    failure_ = window.error();
    return false;  // no window holds the application, so it ends
  }
  gtk_window_set_application(*window, GTK_APPLICATION(app));
  return true;
}

void Application::on_activate(GApplication* app, gpointer data) {
  static_cast<Application*>(data)->show_window(app);
}

void Application::on_open(GApplication* app, GFile** files, gint count, const gchar*,
                          gpointer data) {
  auto& self = *static_cast<Application*>(data);
  if (!self.show_window(app)) {
    return;
  }
  std::vector<std::string> links;
  for (gint i = 0; i < count; ++i) {
    const GCharPtr uri(g_file_get_uri(files[i]));
    if (uri) {
      links.emplace_back(uri.get());
    }
  }
  self.open_links_(std::move(links));
}

}  // namespace velmar_desktop_lib::platform::gtk
