// Web process extension of the bare host (velmar_bridge_floor
// page-collecting): the message "collect" has the page's JavaScript garbage
// collected at once, so the benchmark can compare memory after a collection,
// and is answered with what the JavaScript heap holds then, as JSON text.
#include <JavaScriptCore/JSContextRef.h>
#include <JavaScriptCore/JSStringRef.h>
#include <JavaScriptCore/JSValueRef.h>
#include <webkit2/webkit-web-extension.h>

#include <string>

// Exported by JavaScriptCore for debugging tools, without a public header.
extern "C" JS_EXPORT void JSSynchronousGarbageCollectForDebugging(JSContextRef context);
extern "C" JS_EXPORT JSObjectRef JSGetMemoryUsageStatistics(JSContextRef context);

namespace {

// heapSize, heapCapacity, extraMemorySize, objectCount and the like.
std::string heap_statistics(JSGlobalContextRef context) {
  JSObjectRef statistics = JSGetMemoryUsageStatistics(context);
  JSStringRef text = JSValueCreateJSONString(context, statistics, 0, nullptr);
  if (text == nullptr) {
    return "{}";
  }
  std::string json(JSStringGetMaximumUTF8CStringSize(text), '\0');
  json.resize(JSStringGetUTF8CString(text, json.data(), json.size()) - 1);
  JSStringRelease(text);
  return json;
}

gboolean on_message(WebKitWebPage* page, WebKitUserMessage* message, gpointer) {
  if (g_strcmp0(webkit_user_message_get_name(message), "collect") != 0) {
    return FALSE;
  }
  // The only way from a page to its JavaScriptCore context in this API.
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  WebKitFrame* frame = webkit_web_page_get_main_frame(page);
  JSGlobalContextRef context = webkit_frame_get_javascript_global_context(frame);
  G_GNUC_END_IGNORE_DEPRECATIONS
  JSSynchronousGarbageCollectForDebugging(context);
  const std::string heap = heap_statistics(context);
  webkit_user_message_send_reply(
      message, webkit_user_message_new("collected", g_variant_new_string(heap.c_str())));
  return TRUE;
}

void on_page_created(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
  g_signal_connect(page, "user-message-received", G_CALLBACK(on_message), nullptr);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension* extension) {
  g_signal_connect(extension, "page-created", G_CALLBACK(on_page_created), nullptr);
}
