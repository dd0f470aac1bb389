// A desktop's notification server for tests, on the test's private session
// bus: it owns org.freedesktop.Notifications, writes every notification it is
// given as one JSON line to the file named by its argument, and on the test's
// call InvokeAction(id, action) clicks one, as a user would.
#include <gio/gio.h>

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

namespace {

// GDBus checks incoming calls against this description and rejects unknown methods or wrong
// argument types itself. That is why on_call can unpack its parameters without checking their
// types; a signature changed here must be changed in the matching g_variant_get or g_variant_new
// format too.
constexpr const char* kIntrospection = R"(
<node>
  <interface name="org.freedesktop.Notifications">
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/>
      <arg type="u" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
    </method>
    <method name="InvokeAction"><arg type="u" direction="in"/><arg type="s" direction="in"/></method>
    <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
    <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
  </interface>
</node>)";

constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr const char* kInterface = "org.freedesktop.Notifications";

std::string record_file;
// Raised before use, so the first notification gets id 1; 0 is not a valid id in the notification
// protocol.
guint32 last_id = 0;

void record(GVariant* parameters, guint32 id) {
  const gchar* app_name = nullptr;
  guint32 replaces = 0;
  const gchar* icon = nullptr;
  const gchar* summary = nullptr;
  const gchar* body = nullptr;
  GVariantIter* actions = nullptr;
  GVariant* hints = nullptr;
  gint32 timeout = 0;
  // The strings are borrowed from parameters and live only as long as it does. The action iterator
  // and the hints are owned here and released below.
  g_variant_get(parameters, "(&sus&s&sas@a{sv}i)", &app_name, &replaces, &icon, &summary, &body,
                &actions, &hints, &timeout);
  nlohmann::json line = {
      {"id", id},           {"appName", app_name}, {"replaces", replaces},
      {"summary", summary}, {"body", body},        {"actions", nlohmann::json::array()}};
  const gchar* action = nullptr;
  // Actions arrive as one flat list in which keys and labels alternate, and are recorded in that
  // form. Each borrowed string is copied into the JSON.
  while (g_variant_iter_next(actions, "&s", &action)) {
    line["actions"].push_back(action);
  }
  g_variant_iter_free(actions);
  g_variant_unref(hints);
  // The temporary stream closes at the end of the statement, so the whole line has been handed to
  // the file before record returns. Appending keeps the earlier lines.
  std::ofstream(record_file, std::ios::app) << line.dump() << "\n";
}

// Handles every method of the interface. Each branch has to answer the invocation exactly once, as
// answering gives up its reference and a caller left without an answer would wait until its
// timeout.
void on_call(GDBusConnection* connection, const gchar*, const gchar*, const gchar*,
             const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation,
             gpointer) {
  const std::string name(method);
  if (name == "Notify") {
    // A new id is given even when the caller asks to replace an older notification; the requested
    // id is only recorded.
    const guint32 id = ++last_id;
    // Recorded before the reply goes out, so a caller that has its id can already find the line in
    // the file.
    record(parameters, id);
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", id));
  } else if (name == "CloseNotification") {
    g_dbus_method_invocation_return_value(invocation, nullptr);
  } else if (name == "GetCapabilities") {
    const gchar* capabilities[] = {"actions", "body", nullptr};
    // The ^as format takes a plain C array of strings, and the closing nullptr marks its end.
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(^as)", capabilities));
  } else if (name == "GetServerInformation") {
    g_dbus_method_invocation_return_value(
        invocation, g_variant_new("(ssss)", "velmar-stand-in", "velmar", "1", "1.2"));
  } else if (name == "InvokeAction") {
    guint32 id = 0;
    const gchar* action = nullptr;
    g_variant_get(parameters, "(u&s)", &id, &action);
    // A null destination broadcasts the signal to every subscriber. The id and action are passed
    // on as given, without a check that such a notification exists. The signal is queued before
    // the reply, so it leaves on this connection first.
    g_dbus_connection_emit_signal(connection, nullptr, kPath, kInterface, "ActionInvoked",
                                  g_variant_new("(us)", id, action), nullptr);
    g_dbus_method_invocation_return_value(invocation, nullptr);
  } else {
    g_dbus_method_invocation_return_dbus_error(invocation,
                                               "org.freedesktop.DBus.Error.UnknownMethod", method);
  }
}

// Runs once the bus is connected but before the name is requested, so the object already answers
// when clients first see the name. The node describes a single interface, hence index 0.
void on_bus(GDBusConnection* connection, const gchar*, gpointer node) {
  static const GDBusInterfaceVTable vtable{on_call, nullptr, nullptr, {}};
  g_dbus_connection_register_object(connection, kPath,
                                    static_cast<GDBusNodeInfo*>(node)->interfaces[0], &vtable,
                                    nullptr, nullptr, nullptr);
}

void on_name(GDBusConnection*, const gchar*, gpointer) {
  std::puts("ready");
  // Stdout is block buffered when it is a pipe, so without the flush a waiting test would not see
  // the line.
  std::fflush(stdout);
}

// GDBus calls this both when the name cannot be owned and when there is no connection at all.
// Quitting the loop lets main clean up and return 1.
void on_name_lost(GDBusConnection*, const gchar*, gpointer loop) {
  std::fputs("notification stand-in: the name is taken or there is no session bus\n", stderr);
  g_main_loop_quit(static_cast<GMainLoop*>(loop));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: notification_stand_in RECORD-FILE\n", stderr);
    return 2;
  }
  record_file = argv[1];
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  // g_bus_own_name passes one pointer to all its callbacks, so the node and the loop travel
  // together. It points into main's stack, which is fine because main stays in the loop while they
  // run.
  struct Context {
    GDBusNodeInfo* node;
    GMainLoop* loop;
  } context{node, loop};
  const guint owner = g_bus_own_name(
      G_BUS_TYPE_SESSION, kInterface, G_BUS_NAME_OWNER_FLAGS_NONE,
      [](GDBusConnection* c, const gchar* n, gpointer data) {
        on_bus(c, n, static_cast<Context*>(data)->node);
      },
      on_name,
      [](GDBusConnection* c, const gchar* n, gpointer data) {
        on_name_lost(c, n, static_cast<Context*>(data)->loop);
      },
      &context, nullptr);
  // Only losing the name ends the loop. In normal use the process runs until it is stopped from
  // outside, so getting past this line means failure and the exit code is 1.
  g_main_loop_run(loop);
  g_bus_unown_name(owner);
  g_main_loop_unref(loop);
  g_dbus_node_info_unref(node);
  return 1;
}
