// What the bench's bare WebKitGTK hosts share: a window with nothing of ours
// in it, and a page that runs a script against the handler "velmar".
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <optional>
#include <string>

namespace velmar_bench {

// A window around `view`; closing it ends gtk_main().
GtkWidget* bare_window(WebKitWebView* view);

// Shows, in a bare window, a page that runs the script in `script_path` (a
// JavaScript expression giving a promise) and posts what it gives as "DONE
// <JSON>". Every message to the handler "velmar" goes to `on_message`
// (the "script-message-with-reply-received" signal). False, with the reason
// on stderr, when the script cannot be read.
bool show_script_page(const char* program, const char* script_path, GCallback on_message);

// The JSON text of a "DONE <JSON>" message, or nothing for any other call.
std::optional<std::string> done_result(JSCValue* message);

}  // namespace velmar_bench
