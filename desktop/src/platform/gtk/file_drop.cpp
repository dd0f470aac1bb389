/*
 * Takes file drops away from the web engine in two steps. The drop handler claims a drag that
 * offers a URI list and asks for its data; the data handler then receives the list, ends the drag,
 * sorts the files, grants the images and tells the page. The two are tied together by dropping_,
 * which marks the one drag whose data belongs here.
 */
#include "platform/gtk/file_drop.hpp"

#include <vector>

#include "bridge/dropped_files.hpp"
#include "bridge/permissions.hpp"

namespace velmar_desktop_lib::platform::gtk {

FileDrop::~FileDrop() {
  if (view_ != nullptr) {
    g_signal_handlers_disconnect_by_data(view_, this);
  }
}

void FileDrop::attach(WebKitWebView* view) {
  view_ = view;
  // Both run before the engine's own handlers (they run last), so a drop of
  // files can be taken from it.
  g_signal_connect(view_, "drag-drop", G_CALLBACK(on_drop), this);
  g_signal_connect(view_, "drag-data-received", G_CALLBACK(on_data_received), this);
  g_signal_connect(view_, "destroy", G_CALLBACK(on_destroyed), this);
}

// Clearing the pointer keeps the destructor from disconnecting signals on a view that is gone.
void FileDrop::on_destroyed(GtkWidget*, gpointer data) {
  static_cast<FileDrop*>(data)->view_ = nullptr;
}

gboolean FileDrop::on_drop(GtkWidget* view, GdkDragContext* context, gint, gint, guint time,
                           gpointer self_data) {
  auto& self = *static_cast<FileDrop*>(self_data);
  GdkAtom uri_list = gdk_atom_intern_static_string("text/uri-list");
  if (g_list_find(gdk_drag_context_list_targets(context), uri_list) == nullptr) {
    return FALSE;  // text and the page's own drags stay with the engine
  }
  g_signal_stop_emission_by_name(view, "drag-drop");
  // Set before the data is requested, since on_data_received knows its answer by this pointer.
  self.dropping_ = context;
  gtk_drag_get_data(view, context, uri_list, time);
  return TRUE;
}

void FileDrop::on_data_received(GtkWidget* view, GdkDragContext* context, gint x, gint y,
                                GtkSelectionData* data, guint, guint time, gpointer self_data) {
  auto& self = *static_cast<FileDrop*>(self_data);
  if (context != self.dropping_) {
    return;  // the engine's look at the data while it is dragged over the page
  }
  // Cleared at once, so each claimed drop is handled a single time.
  self.dropping_ = nullptr;
  g_signal_stop_emission_by_name(view, "drag-data-received");
  gchar** uris = gtk_selection_data_get_uris(data);
  // Ends the drag on every path below, even if the page check then fails. The FALSE tells the
  // source not to delete its originals, as this is no move.
  gtk_drag_finish(context, uris != nullptr, FALSE, time);
  if (uris == nullptr) {
    return;
  }
  std::vector<std::string> dropped;
  for (gchar** uri = uris; *uri != nullptr; ++uri) {
    dropped.emplace_back(*uri);
  }
  g_strfreev(uris);

  // The view may be showing something other than the program's page; then nothing is granted and
  // no event is sent.
  const char* page = webkit_web_view_get_uri(WEBKIT_WEB_VIEW(view));
  if (page == nullptr || !bridge::is_page_uri(page, self.page_origin_)) {
    return;
  }
  const bridge::DroppedFiles sorted = bridge::sort_dropped(dropped);
  // Granted before the event goes out, so the page can start uploading as soon as it hears of the
  // paths.
  for (const std::string& path : sorted.images) {
    self.grants_.allow_upload(path);
  }
  nlohmann::ordered_json refused = nlohmann::ordered_json::array();
  for (const auto& entry : sorted.refused) {
    refused.push_back({{"name", entry.name}, {"reason", entry.reason}});
  }
  self.events_.emit("files-dropped",
                    {{"paths", sorted.images}, {"refused", refused}, {"x", x}, {"y", y}});
}

}  // namespace velmar_desktop_lib::platform::gtk
