/*
 * Answers the engine's requests for a custom scheme from the embedded asset table. Registration
 * passes the table's address to serve(), which finds the asset by path, decompresses it and hands
 * it over as a stream with its content type. The table is not copied, so it must outlive the
 * context's use of the scheme.
 */
#include "platform/gtk/asset_scheme.hpp"

#include "platform/gtk/gobject_ptr.hpp"

namespace velmar_desktop_lib::platform::gtk {
namespace {

// Takes the string back into a unique_ptr, whose end deletes it.
void free_text(gpointer text) {
  std::unique_ptr<std::string>(static_cast<std::string*>(text));
}

void serve(WebKitURISchemeRequest* request, gpointer data) {
  const auto& table = *static_cast<const assets::AssetTable*>(data);
  const char* raw_path = webkit_uri_scheme_request_get_path(request);
  // The result is null for a path with an invalid escape, which is then looked up as the empty
  // path.
  GCharPtr path(g_uri_unescape_string(raw_path != nullptr ? raw_path : "", nullptr));
  const assets::EmbeddedAsset* asset = assets::find_asset(table, path ? path.get() : "");
  std::optional<std::string> bytes;
  if (asset != nullptr) {
    bytes = assets::decompress(*asset);
  }
  // Covers both an unknown path and an asset that failed to decompress; the page sees the same
  // error for either.
  if (!bytes) {
    GErrorPtr error(g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found: %s",
                                raw_path != nullptr ? raw_path : ""));
    webkit_uri_scheme_request_finish_error(request, error.get());
    return;
  }

  // Read before the move below, which leaves the string's content unspecified.
  const gsize size = bytes->size();
  // GBytes takes the decompressed text over and frees it when the engine is done.
  auto owned = std::make_unique<std::string>(std::move(*bytes));
  GBytes* body = g_bytes_new_with_free_func(owned->data(), owned->size(), free_text, owned.get());
  owned.release();
  GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(body));
  // The stream holds its own reference, so the bytes live on until it is released.
  g_bytes_unref(body);

  GObjectPtr<WebKitURISchemeResponse> response(
      webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(size)));
  // Chosen by the path of the asset found, not by the one requested.
  const std::string type(assets::content_type_for(asset->path));
  webkit_uri_scheme_response_set_content_type(response.get(), type.c_str());
  webkit_uri_scheme_response_set_status(response.get(), 200, "OK");
  // Also as a header, so that scripts reading the response (fetch) see it.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", type.c_str());
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

}  // namespace

void register_asset_scheme(WebKitWebContext* context, const char* scheme,
                           const assets::AssetTable& table) {
  // The cast only fits the table into the untyped pointer; serve() reads it as const again.
  webkit_web_context_register_uri_scheme(context, scheme, serve,
                                         const_cast<assets::AssetTable*>(&table), nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  // Lets the engine treat the pages like https ones, and the next call lets the scheme take part
  // in cross-origin requests.
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme);
}

}  // namespace velmar_desktop_lib::platform::gtk
