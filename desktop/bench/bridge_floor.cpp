// Helper of the host benchmark (scripts/bench.d/host): the floor of any
// WebKitGTK host, a bare window with nothing of ours in it.
//
//   velmar_bridge_floor roundtrip <script-file>
//       a page whose script (a JavaScript expression giving a promise) calls
//       the handler "velmar", which answers every call at once as auth_status
//       would; prints the JSON value the promise resolves to and exits.
//   velmar_bridge_floor roundtrip-hop <script-file>
//       the same, but every answer first goes to a worker thread and comes
//       back to the main thread, as a command run on a worker does: the
//       cost of those two thread hops, with nothing else of ours.
//   velmar_bridge_floor roundtrip-cpu <script-file>
//       the same as roundtrip, but prints the process's CPU time (user +
//       system) per call answered, in ms, counted from the first call: what
//       the bare host itself spends on one round trip.
//   velmar_bridge_floor roundtrip-api <script-file> <base-url>
//       the same, but every call is answered with the body of GET
//       /api/v1/bench, sent through the core's ApiClient on this main loop
//       as the app sends it: the least a host of this design spends on a
//       request, with nothing of the app's bridge in it.
//   velmar_bridge_floor page <url>
//       the same bare window showing a page, until it is closed or killed.
//   velmar_bridge_floor page-collecting <url>
//       the same, and SIGUSR1 has the web process collect the page's
//       JavaScript garbage at once (through the extension beside this
//       program), so memory can be compared after a collection; prints
//       "collected <JSON>" then, with what the JavaScript heap holds.
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <sys/resource.h>
#include <webkit2/webkit2.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>

#include "platform/gtk/glib_loop.hpp"
#include "velmar_core/api.hpp"
#include "velmar_core/auth.hpp"

namespace {

constexpr const char* kDonePrefix = "DONE ";

struct PendingAnswer {
  WebKitScriptMessageReply* reply;
  JSCContext* context;
};

gboolean answer_on_main(gpointer data) {
  const std::unique_ptr<PendingAnswer> pending(static_cast<PendingAnswer*>(data));
  JSCValue* answer = jsc_value_new_string(pending->context, "false");
  webkit_script_message_reply_return_value(pending->reply, answer);
  g_object_unref(answer);
  webkit_script_message_reply_unref(pending->reply);
  g_object_unref(pending->context);
  return G_SOURCE_REMOVE;
}

void hop_back(gpointer data, gpointer) {
  g_idle_add_full(G_PRIORITY_HIGH, answer_on_main, data, nullptr);
}

GThreadPool* hop_pool = nullptr;             // set in roundtrip-hop mode
velmar_core::api::ApiClient* api = nullptr;  // set in roundtrip-api mode

// Answers the page with the body of the bench GET, or its sentence.
void answer_with_get(WebKitScriptMessageReply* reply, JSCContext* context) {
  api->start_request("GET", "/api/v1/bench", std::nullopt,
                     [reply = webkit_script_message_reply_ref(reply),
                      context = JSC_CONTEXT(g_object_ref(context))](
                         velmar_core::api::Result<velmar_core::api::Json> body) {
                       const std::string text = body ? body->dump() : body.error().message();
                       JSCValue* answer = jsc_value_new_string(context, text.c_str());
                       webkit_script_message_reply_return_value(reply, answer);
                       g_object_unref(answer);
                       webkit_script_message_reply_unref(reply);
                       g_object_unref(context);
                     });
}

// In roundtrip-cpu mode: the calls answered and the CPU time at the first one.
bool count_cpu = false;
long calls_answered = 0;
double cpu_ms_at_first_call = 0;

double process_cpu_ms() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                    gpointer) {
  char* text = jsc_value_to_string(message);
  const std::string call = text;
  g_free(text);
  if (call.starts_with(kDonePrefix)) {
    if (count_cpu) {
      const double per_call =
          calls_answered > 0 ? (process_cpu_ms() - cpu_ms_at_first_call) / calls_answered : 0;
      std::printf("%.4f\n", per_call);
    } else {
      std::printf("%s\n", call.substr(std::char_traits<char>::length(kDonePrefix)).c_str());
    }
    std::fflush(stdout);
    gtk_main_quit();
    return TRUE;
  }
  if (count_cpu && calls_answered++ == 0)
    cpu_ms_at_first_call = process_cpu_ms();
  if (api != nullptr) {
    answer_with_get(reply, jsc_value_get_context(message));
    return TRUE;
  }
  if (hop_pool != nullptr) {
    auto pending = std::make_unique<PendingAnswer>(
        PendingAnswer{webkit_script_message_reply_ref(reply),
                      JSC_CONTEXT(g_object_ref(jsc_value_get_context(message)))});
    g_thread_pool_push(hop_pool, pending.release(), nullptr);
    return TRUE;
  }
  JSCValue* answer = jsc_value_new_string(jsc_value_get_context(message), "false");
  webkit_script_message_reply_return_value(reply, answer);
  g_object_unref(answer);
  return TRUE;
}

void print_collected(GObject* view, GAsyncResult* result, gpointer) {
  WebKitUserMessage* reply =
      webkit_web_view_send_message_to_page_finish(WEBKIT_WEB_VIEW(view), result, nullptr);
  GVariant* heap = reply != nullptr ? webkit_user_message_get_parameters(reply) : nullptr;
  std::printf("collected %s\n", heap != nullptr ? g_variant_get_string(heap, nullptr) : "{}");
  std::fflush(stdout);
  if (reply != nullptr) {
    g_object_unref(reply);
  }
}

gboolean collect_garbage(gpointer view) {
  webkit_web_view_send_message_to_page(WEBKIT_WEB_VIEW(view),
                                       webkit_user_message_new("collect", nullptr), nullptr,
                                       print_collected, nullptr);
  return G_SOURCE_CONTINUE;
}

GtkWidget* bare_window(WebKitWebView* view) {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1200, 800);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_widget_show_all(window);
  return window;
}

std::string page_running(const std::string& script) {
  return "<!doctype html><html><body><script>\n"
         "const velmarHandler = window.webkit.messageHandlers.velmar;\n"
         "Promise.resolve(" +
         script +
         ").then((result) => velmarHandler.postMessage('DONE ' + JSON.stringify(result)),\n"
         "  (error) => velmarHandler.postMessage('DONE ' + JSON.stringify({ error: String(error) "
         "})));\n"
         "</script></body></html>";
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  const std::string mode = argc == 3 || argc == 4 ? argv[1] : "";
  if (mode == "roundtrip-hop") {
    hop_pool = g_thread_pool_new(hop_back, nullptr, 1, FALSE, nullptr);
  }
  count_cpu = mode == "roundtrip-cpu";
  velmar_desktop_lib::platform::gtk::GlibLoop loop;
  std::unique_ptr<velmar_core::api::ApiClient> client;
  if (mode == "roundtrip-api" && argc == 4) {
    velmar_core::api::ClientOptions options;
    options.loop = &loop;
    client = std::make_unique<velmar_core::api::ApiClient>(
        argv[3], velmar_core::auth::TokenStore("velmar-bench", velmar_core::auth::memory_store()),
        std::move(options));
    client->set_tokens(velmar_core::auth::Tokens{"bench-access", "bench-refresh"});
    api = client.get();
  }
  if (mode == "roundtrip" || mode == "roundtrip-hop" || count_cpu || api != nullptr) {
    std::ifstream file(argv[2]);
    std::stringstream script;
    script << file.rdbuf();
    if (!file) {
      std::fprintf(stderr, "velmar_bridge_floor: cannot read %s\n", argv[2]);
      return 1;
    }
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    g_signal_connect(content, "script-message-with-reply-received::velmar", G_CALLBACK(on_message),
                     nullptr);
    webkit_user_content_manager_register_script_message_handler_with_reply(content, "velmar",
                                                                           nullptr);
    auto* view = WEBKIT_WEB_VIEW(webkit_web_view_new_with_user_content_manager(content));
    g_object_unref(content);
    bare_window(view);
    webkit_web_view_load_html(view, page_running(script.str()).c_str(), "http://localhost/");
  } else if ((mode == "page" || mode == "page-collecting") && argc == 3) {
    if (mode == "page-collecting") {
      webkit_web_context_set_web_extensions_directory(webkit_web_context_get_default(),
                                                      VELMAR_FLOOR_EXTENSION_DIR);
    }
    auto* view = WEBKIT_WEB_VIEW(webkit_web_view_new());
    bare_window(view);
    webkit_web_view_load_uri(view, argv[2]);
    if (mode == "page-collecting") {
      g_unix_signal_add(SIGUSR1, collect_garbage, view);
    }
  } else {
    std::fprintf(stderr,
                 "usage: velmar_bridge_floor roundtrip[-hop|-cpu] <script-file> |\n"
                 "       roundtrip-api <script-file> <base-url> | page[-collecting] <url>\n");
    return 2;
  }
  gtk_main();
  return 0;
}
