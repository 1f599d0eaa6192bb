// Quorvane reaches nothing outside itself. Navigations are kept on the app's
// pages by the navigation policy, but a page's subresources (fetch, images,
// scripts, style sheets, media, beacons, WebSockets, event streams, frames)
// never ask it. A content rule list is applied by the web engine to each of
// those loads before any connection is made, so the page's own code cannot
// get around it, and no policy header is needed.

#include "shell/gtk/load_filter.hpp"

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string_view>

#include "shell/gtk/gobject_ptr.hpp"
#include "shell/gtk/gtk_shell.hpp"

namespace quorvane::gtk {
namespace {

constexpr const char* filter_identifier = "app-loads-only";

// The rule list's URL filters are regular expressions; the origin is taken
// literally.
std::string literal_pattern(const std::string& text) {
  std::string pattern;
  for (const char character : text) {
    if (std::string_view(R"(\^$.|?*+()[]{})").find(character) != std::string_view::npos) pattern.push_back('\\');
    pattern.push_back(character);
  }
  return pattern;
}

// Where the engine's answer lands while the default main context runs.
struct Compilation {
  GMainLoop* loop = nullptr;
  WebKitUserContentFilter* filter = nullptr;
  std::string failure;
};

}  // namespace

std::string load_rules(const std::string& origin) {
  // Rules apply in order: the first blocks every load of every kind, the
  // others lift that for the app's own origin and nothing else: its pages
  // and assets, and the in-memory blobs the page makes from them (reading a
  // chosen file goes through one).
  const auto allow = [](const std::string& prefix) {
    return nlohmann::json{{"trigger", {{"url-filter", "^" + literal_pattern(prefix)}}},
                          {"action", {{"type", "ignore-previous-rules"}}}};
  };
  return nlohmann::json::array(
             {{{"trigger", {{"url-filter", ".*"}}}, {"action", {{"type", "block"}}}}, allow(origin + "/"),
              allow("blob:" + origin + "/")})
      .dump();
}

Result<LoadFilter> compile_load_filter() {
  GError* error = nullptr;
  char* folder = g_dir_make_tmp("quorvane-rules-XXXXXX", &error);
  if (folder == nullptr) {
    Error failure{std::string("no temporary folder for the web view's load filter: ") + error->message};
    g_error_free(error);
    return failure;
  }
  const std::filesystem::path storage(folder);
  g_free(folder);

  const std::string rules = load_rules(app_origin);
  Compilation compilation;
  compilation.loop = g_main_loop_new(nullptr, FALSE);
  {
    GObjectPtr<WebKitUserContentFilterStore> store(webkit_user_content_filter_store_new(storage.c_str()));
    GBytes* source = g_bytes_new(rules.data(), rules.size());
    webkit_user_content_filter_store_save(
        store.get(), filter_identifier, source, nullptr,
        +[](GObject* object, GAsyncResult* result, gpointer data) {
          auto& done = *static_cast<Compilation*>(data);
          GError* failure = nullptr;
          done.filter =
              webkit_user_content_filter_store_save_finish(WEBKIT_USER_CONTENT_FILTER_STORE(object), result, &failure);
          if (done.filter == nullptr) {
            done.failure = failure != nullptr ? failure->message : "the engine gave no reason";
            g_clear_error(&failure);
          }
          g_main_loop_quit(done.loop);
        },
        &compilation);
    g_bytes_unref(source);
    g_main_loop_run(compilation.loop);
  }
  g_main_loop_unref(compilation.loop);

  // The compiled list stays mapped in memory for the life of the process; the
  // copy on disk is not needed again.
  std::error_code ignored;
  std::filesystem::remove_all(storage, ignored);

  if (compilation.filter == nullptr) {
    return Error{"the web view's load filter could not be compiled: " + compilation.failure};
  }
  return LoadFilter(compilation.filter);
}

}  // namespace quorvane::gtk
