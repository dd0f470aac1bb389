#pragma once

#include <gtk/gtk.h>

#include <expected>
#include <functional>
#include <string>
#include <vector>

#include "platform/gtk/gobject_ptr.hpp"

namespace velmar_desktop_lib::platform::gtk {

// The program as a desktop application: one process per session bus. The
// first start opens the window; a later start hands over to it, which brings
// its window to the front, and ends at once without opening anything itself.
// Links given on the command line travel the same way to the running window.
class Application {
 public:
  // Builds the window on the first activation; an error ends the program.
  using OpenWindow = std::move_only_function<std::expected<GtkWindow*, std::string>()>;
  // Links into the program, as given; called after the window is open.
  using OpenLinks = std::move_only_function<void(std::vector<std::string>)>;

  // `unique` false runs a separate instance whatever else runs (automation:
  // every WebDriver session starts a program of its own).
  Application(const std::string& app_id, bool unique);

  // Runs until the window is closed, or hands over to the running instance
  // with `links`. Returns the exit status, or the description of why the
  // window could not be built.
  GApplication* handle() const { return G_APPLICATION(app_.get()); }

  std::expected<int, std::string> run(char* program_name, const std::vector<std::string>& links,
                                      OpenWindow open_window, OpenLinks open_links);

 private:
  static void on_activate(GApplication* app, gpointer self);
  static void on_open(GApplication* app, GFile** files, gint count, const gchar* hint,
                      gpointer self);
  // Opens the window on the first call, presents it on later ones; false
  // when it could not be built.
  bool show_window(GApplication* app);

  GObjectPtr<GtkApplication> app_;
  OpenWindow open_window_;
  OpenLinks open_links_;
  bool opened_ = false;
  std::string failure_;
};

}  // namespace velmar_desktop_lib::platform::gtk
