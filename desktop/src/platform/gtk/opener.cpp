/*
 * Opens URLs and files through GIO's default handlers and turns failures into Russian messages for
 * the caller. Paths are first made into file URIs, so both kinds end in the same launch call.
 * Revealing an item asks the file manager over D-Bus without waiting, and falls back to opening
 * the parent folder.
 */
#include "platform/gtk/opener.hpp"

#include <gio/gio.h>

#include <filesystem>

#include "platform/gtk/gobject_ptr.hpp"

namespace velmar_desktop_lib::platform::gtk {
namespace {

std::expected<void, std::string> launch(const char* uri, const std::string& what) {
  GError* raw_error = nullptr;
  if (!g_app_info_launch_default_for_uri(uri, nullptr, &raw_error)) {
    GErrorPtr error(raw_error);
    return std::unexpected("не удалось открыть " + what + ": " +
                           (error ? error->message : "нет подходящей программы"));
  }
  return {};
}

// A path that GLib cannot turn into a URI, such as a relative one, is refused here before anything
// is launched.
std::expected<void, std::string> launch_file(const std::string& path, const std::string& what) {
  GCharPtr uri(g_filename_to_uri(path.c_str(), nullptr, nullptr));
  if (!uri) {
    return std::unexpected("не удалось открыть " + what + ": неверный путь");
  }
  return launch(uri.get(), what);
}

// The file manager shows the item selected; without one, its folder opens.
void on_show_items_answer(GObject* bus, GAsyncResult* result, gpointer data) {
  // Takes over the copy of the folder path made for the call, so it is freed on both the success
  // and the fallback path.
  GCharPtr folder(static_cast<char*>(data));
  GError* raw_error = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &raw_error);
  if (reply != nullptr) {
    g_variant_unref(reply);
    return;
  }
  GErrorPtr error(raw_error);
  (void)launch_file(folder.get(), "папку");
}

}  // namespace

std::expected<void, std::string> GioOpener::open_url(const std::string& url) {
  return launch(url.c_str(), "адрес");
}

std::expected<void, std::string> GioOpener::open_path(const std::string& path) {
  return launch_file(path, "файл");
}

std::expected<void, std::string> GioOpener::reveal_item_in_dir(const std::string& path) {
  std::error_code error;
  // The error_code overload does not throw; a check that itself fails counts as not found.
  if (!std::filesystem::exists(path, error)) {
    return std::unexpected("не удалось показать файл: «" + path + "» не найден");
  }
  const std::string folder = std::filesystem::path(path).parent_path().string();
  GObjectPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
  GCharPtr uri(g_filename_to_uri(path.c_str(), nullptr, nullptr));
  if (!bus || !uri) {
    return launch_file(folder, "папку");
  }
  // The null entry ends the list that the ^as format reads. Success below means only that the
  // request was sent: with no answer within 3000 ms the callback opens the folder, and a failure
  // there is not reported.
  const char* uris[] = {uri.get(), nullptr};
  g_dbus_connection_call(bus.get(), "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                         "org.freedesktop.FileManager1", "ShowItems",
                         g_variant_new("(^ass)", uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, 3000,
                         nullptr, on_show_items_answer, g_strdup(folder.c_str()));
  return {};
}

}  // namespace velmar_desktop_lib::platform::gtk
