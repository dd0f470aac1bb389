#pragma once

#include <webkit2/webkit2.h>

#include <string>

#include "bridge/file_grants.hpp"
#include "platform/platform.hpp"

namespace velmar_desktop_lib::platform::gtk {

// Files dropped from the file manager onto the program's page: the engine
// never gets them (it would open a dropped file in the view). The images
// among them are granted for upload, exactly those, and the page is told
// what was dropped where ("files-dropped").
class FileDrop {
 public:
  FileDrop(std::string page_origin, bridge::FileGrants& grants, PageEvents& events)
      : page_origin_(std::move(page_origin)), grants_(grants), events_(events) {}
  ~FileDrop();
  FileDrop(const FileDrop&) = delete;
  FileDrop& operator=(const FileDrop&) = delete;

  void attach(WebKitWebView* view);

 private:
  static gboolean on_drop(GtkWidget* view, GdkDragContext* context, gint x, gint y, guint time,
                          gpointer self);
  static void on_data_received(GtkWidget* view, GdkDragContext* context, gint x, gint y,
                               GtkSelectionData* data, guint info, guint time, gpointer self);
  static void on_destroyed(GtkWidget* view, gpointer self);

  std::string page_origin_;
  bridge::FileGrants& grants_;
  PageEvents& events_;
  WebKitWebView* view_ = nullptr;
  GdkDragContext* dropping_ = nullptr;  // the drop whose files were asked for, not owned
};

}  // namespace velmar_desktop_lib::platform::gtk
