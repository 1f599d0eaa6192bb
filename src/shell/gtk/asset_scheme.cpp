#include <string>
#include <string_view>
#include <utility>

#include "shell/gtk/gobject_ptr.hpp"
#include "shell/gtk/gtk_parts.hpp"

namespace quorvane::gtk {
namespace {

void finish_with(WebKitURISchemeRequest* request, int status, const char* media_type, GBytes* body) {
  GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(body));
  GObjectPtr<WebKitURISchemeResponse> response(
      webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(g_bytes_get_size(body))));
  webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(status), nullptr);
  webkit_uri_scheme_response_set_content_type(response.get(), media_type);
  // The media type also goes out as a header, so the page's fetch() sees it too.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_replace(headers, "Content-Type", media_type);
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

// Where the long replies are fetched from; no asset lies there.
constexpr std::string_view replies_folder = "/replies/";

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
    if (GBytes* reply = pending_replies().take(path)) {
      finish_with(request, 200, "application/json", reply);
      g_bytes_unref(reply);
      return;
    }
  }
  const Asset* asset = nullptr;
  if (uri.starts_with(prefix)) asset = assets.find(path);
  if (asset == nullptr) {
    GBytes* empty = g_bytes_new_static("", 0);
    finish_with(request, 404, "text/plain", empty);
    g_bytes_unref(empty);
    return;
  }
  GBytes* body = g_bytes_new_static(asset->bytes.data(), asset->bytes.size());
  finish_with(request, 200, std::string(asset->media_type).c_str(), body);
  g_bytes_unref(body);
} catch (...) {
  GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, "the request could not be answered");
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

}  // namespace

PendingReplies::~PendingReplies() {
  if (bytes_ != nullptr) g_bytes_unref(bytes_);
}

std::string PendingReplies::keep(std::unique_ptr<char[]> bytes, std::size_t size) {
  if (bytes_ != nullptr) g_bytes_unref(bytes_);
  char* data = bytes.release();
  bytes_ = g_bytes_new_with_free_func(data, size, [](gpointer owned) { delete[] static_cast<char*>(owned); }, data);
  path_ = std::string(replies_folder) + std::to_string(++count_) + ".json";
  return std::string(app_origin) + path_;
}

GBytes* PendingReplies::take(std::string_view path) {
  if (bytes_ == nullptr || path != path_) return nullptr;
  path_.clear();
  return std::exchange(bytes_, nullptr);
}

PendingReplies& pending_replies() {
  static PendingReplies replies;
  return replies;
}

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
