#include "shell/gtk/asset_scheme.hpp"

#include <string>
#include <string_view>

#include "shell/gtk/glib_ptr.hpp"
#include "shell/gtk/pending_replies.hpp"

namespace quorvane::gtk {
namespace {

void finish_with(WebKitURISchemeRequest* request, int status, const char* media_type, GBytes* body) {
  GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(body));
  GObjectPtr<WebKitURISchemeResponse> response(
      webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(g_bytes_get_size(body))));
  webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(status), nullptr);
  webkit_uri_scheme_response_set_content_type(response.get(), media_type);
  // The media type also goes out as a header, so the page's fetch() sees it too.
  SoupMessageHeadersPtr headers(soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE));
  soup_message_headers_replace(headers.get(), "Content-Type", media_type);
  webkit_uri_scheme_response_set_http_headers(response.get(), headers.release());  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

// A GLib callback: nothing may be thrown out of it. A request that cannot be
// answered fails instead.
void serve_asset(WebKitURISchemeRequest* request, gpointer user_data) try {
  const auto& assets = *static_cast<const AssetTable*>(user_data);
  // Only quorvane://app/<path> is served; the path is looked up as written,
  // so nothing outside the table (and nothing on disk) can ever be reached.
  const std::string uri = webkit_uri_scheme_request_get_uri(request);
  const std::string prefix = std::string(app_origin) + "/";
  const std::string path = webkit_uri_scheme_request_get_path(request);
  if (uri.starts_with(prefix) && path.starts_with(replies_folder)) {
    if (const GBytesPtr reply = pending_replies().take(path)) {
      finish_with(request, 200, "application/json", reply.get());
      return;
    }
  }
  const Asset* asset = nullptr;
  if (uri.starts_with(prefix)) asset = assets.find(path);
  if (asset == nullptr) {
    const GBytesPtr empty(g_bytes_new_static("", 0));
    finish_with(request, 404, "text/plain", empty.get());
    return;
  }
  const GBytesPtr body(g_bytes_new_static(asset->bytes.data(), asset->bytes.size()));
  finish_with(request, 200, std::string(asset->media_type).c_str(), body.get());
} catch (...) {
  const GErrorPtr error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, "the request could not be answered"));
  webkit_uri_scheme_request_finish_error(request, error.get());
}

}  // namespace

void register_asset_scheme(WebKitWebContext* context, const AssetTable& assets) {
  webkit_web_context_register_uri_scheme(context, app_scheme, serve_asset, const_cast<AssetTable*>(&assets),
                                         nullptr);
  // Module scripts are fetched in CORS mode and must come from a secure,
  // CORS-enabled origin; the app's own scheme is both.
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, app_scheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, app_scheme);
}

}  // namespace quorvane::gtk
