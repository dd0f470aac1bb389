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
//   velmar_bridge_floor page <url>
//       the same bare window showing a page, until it is closed or killed.
//   velmar_bridge_floor page-collecting <url>
//       the same, and SIGUSR1 has the web process collect the page's
//       JavaScript garbage at once (through the extension beside this
//       program), so memory can be compared after a collection; prints
//       "collected <JSON>" then, with what the JavaScript heap holds.
#include <glib-unix.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <memory>
#include <string>

#include "bare_host.hpp"

namespace {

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

GThreadPool* hop_pool = nullptr;  // set in roundtrip-hop mode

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
  if (const auto result = velmar_bench::done_result(message)) {
    if (count_cpu) {
      const double per_call =
          calls_answered > 0 ? (process_cpu_ms() - cpu_ms_at_first_call) / calls_answered : 0;
      std::printf("%.4f\n", per_call);
    } else {
      std::printf("%s\n", result->c_str());
    }
    std::fflush(stdout);
    gtk_main_quit();
    return TRUE;
  }
  if (count_cpu && calls_answered++ == 0)
    cpu_ms_at_first_call = process_cpu_ms();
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

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  const std::string mode = argc == 3 ? argv[1] : "";
  if (mode == "roundtrip-hop") {
    hop_pool = g_thread_pool_new(hop_back, nullptr, 1, FALSE, nullptr);
  }
  count_cpu = mode == "roundtrip-cpu";
  if (mode == "roundtrip" || mode == "roundtrip-hop" || count_cpu) {
    if (!velmar_bench::show_script_page("velmar_bridge_floor", argv[2], G_CALLBACK(on_message))) {
      return 1;
    }
  } else if (mode == "page" || mode == "page-collecting") {
    if (mode == "page-collecting") {
      webkit_web_context_set_web_extensions_directory(webkit_web_context_get_default(),
                                                      VELMAR_FLOOR_EXTENSION_DIR);
    }
    auto* view = WEBKIT_WEB_VIEW(webkit_web_view_new());
    velmar_bench::bare_window(view);
    webkit_web_view_load_uri(view, argv[2]);
    if (mode == "page-collecting") {
      g_unix_signal_add(SIGUSR1, collect_garbage, view);
    }
  } else {
    std::fprintf(stderr,
                 "usage: velmar_bridge_floor roundtrip[-hop|-cpu] <script-file> |\n"
                 "       page[-collecting] <url>\n");
    return 2;
  }
  gtk_main();
  return 0;
}
