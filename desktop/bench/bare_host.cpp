/*
 * Runs a benchmark script in a bare WebKitGTK window and recognises its final result. The script
 * is wrapped in a page that posts its outcome to the handler "velmar" with a "DONE " prefix, over
 * the same channel as the script's own calls. The caller's signal handler passes each message to
 * `done_result` to tell the two apart.
 */
#include "bare_host.hpp"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace velmar_bench {
namespace {

// The trailing space belongs to the prefix, so "DONE 5" yields "5".
constexpr std::string_view kDonePrefix = "DONE ";

// The script lands inside `Promise.resolve(...)`, so it must be an expression without a closing
// semicolon. A rejection is reported as done too, as an object with an `error` field, so the host
// does not wait forever.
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

GtkWidget* bare_window(WebKitWebView* view) {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1200, 800);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_widget_show_all(window);
  return window;
}

bool show_script_page(const char* program, const char* script_path, GCallback on_message) {
  std::ifstream file(script_path);
  std::stringstream script;
  script << file.rdbuf();
  if (!file) {
    std::fprintf(stderr, "%s: cannot read %s\n", program, script_path);
    return false;
  }
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  // Connected before the handler is registered, so no message can arrive unheard.
  g_signal_connect(content, "script-message-with-reply-received::velmar", on_message, nullptr);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "velmar",
                                                                         nullptr);
  auto* view = WEBKIT_WEB_VIEW(webkit_web_view_new_with_user_content_manager(content));
  // The view keeps its own reference.
  g_object_unref(content);
  bare_window(view);
  webkit_web_view_load_html(view, page_running(script.str()).c_str(), "http://localhost/");
  return true;
}

std::optional<std::string> done_result(JSCValue* message) {
  char* text = jsc_value_to_string(message);
  const std::string call = text;
  g_free(text);
  if (!call.starts_with(kDonePrefix)) {
    return std::nullopt;
  }
  return call.substr(kDonePrefix.size());
}

}  // namespace velmar_bench
