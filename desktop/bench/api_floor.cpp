// Helper of the host benchmark (scripts/bench.d/host): the least a host of
// the app's design spends on a request.
//
//   velmar_api_floor <script-file> <base-url>
//       the bare window of velmar_bridge_floor roundtrip, but every call is
//       answered with the body of GET /api/v1/bench, sent through the core's
//       ApiClient on this main loop as the app sends it, with nothing of the
//       app's bridge in it; prints the JSON value the script's promise
//       resolves to and exits.
//
// A program of its own: the core's libraries would weigh on the memory of
// the bare host the benchmark sets the app beside.
#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include "bare_host.hpp"
#include "platform/gtk/glib_loop.hpp"
#include "velmar_core/api.hpp"
#include "velmar_core/auth.hpp"

namespace {

using velmar_core::api::Json;
using velmar_core::api::Result;

velmar_core::api::ApiClient* api = nullptr;

gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                    gpointer) {
  if (const auto result = velmar_bench::done_result(message)) {
    std::printf("%s\n", result->c_str());
    std::fflush(stdout);
    gtk_main_quit();
    return TRUE;
  }
  api->start_request(
      "GET", "/api/v1/bench", std::nullopt,
      [reply = webkit_script_message_reply_ref(reply),
       context = JSC_CONTEXT(g_object_ref(jsc_value_get_context(message)))](Result<Json> body) {
        const std::string answer = body ? body->dump() : body.error().message();
        JSCValue* value = jsc_value_new_string(context, answer.c_str());
        webkit_script_message_reply_return_value(reply, value);
        g_object_unref(value);
        webkit_script_message_reply_unref(reply);
        g_object_unref(context);
      });
  return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: velmar_api_floor <script-file> <base-url>\n");
    return 2;
  }
  velmar_desktop_lib::platform::gtk::GlibLoop loop;
  velmar_core::api::ClientOptions options;
  options.loop = &loop;
  velmar_core::api::ApiClient client(
      argv[2], velmar_core::auth::TokenStore("velmar-bench", velmar_core::auth::memory_store()),
      std::move(options));
  client.set_tokens(velmar_core::auth::Tokens{"bench-access", "bench-refresh"});
  api = &client;
  if (!velmar_bench::show_script_page("velmar_api_floor", argv[1], G_CALLBACK(on_message))) {
    return 1;
  }
  gtk_main();
  return 0;
}
