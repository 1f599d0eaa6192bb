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
#include <utility>

#include "shell/gtk/asset_scheme.hpp"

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

LoadFilter::LoadFilter(std::function<void(const std::string& failure)> failed) : failed_(std::move(failed)) {
  GErrorPtr error;
  const GCharPtr folder(g_dir_make_tmp("quorvane-rules-XXXXXX", out(error)));
  if (!folder) {
    failure_ = std::string("no temporary folder for the web view's load filter: ") + error->message;
    return;
  }
  storage_ = folder.get();

  const std::string rules = load_rules(app_origin);
  cancellable_.reset(g_cancellable_new());
  GObjectPtr<WebKitUserContentFilterStore> store(webkit_user_content_filter_store_new(storage_.c_str()));
  const GBytesPtr source(g_bytes_new(rules.data(), rules.size()));
  webkit_user_content_filter_store_save(store.get(), filter_identifier, source.get(), cancellable_.get(), on_compiled,
                                        this);
}

LoadFilter::~LoadFilter() {
  // A compilation still running no longer reports here.
  if (cancellable_) g_cancellable_cancel(cancellable_.get());
  std::error_code ignored;
  if (!storage_.empty()) std::filesystem::remove_all(storage_, ignored);
}

void LoadFilter::apply_then(WebKitUserContentManager* manager, std::function<void()> load) {
  if (filter_) {
    webkit_user_content_manager_add_filter(manager, filter_.get());
    load();
  } else if (failure_) {
    failed_(*failure_);
  } else {
    pending_.push_back({GObjectPtr<WebKitUserContentManager>::share(manager), std::move(load)});
  }
}

void LoadFilter::on_compiled(GObject* store, GAsyncResult* result, gpointer data) {
  GErrorPtr error;
  WebKitUserContentFilterPtr filter(
      webkit_user_content_filter_store_save_finish(WEBKIT_USER_CONTENT_FILTER_STORE(store), result, out(error)));
  if (g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED)) return;  // the filter is gone
  auto& self = *static_cast<LoadFilter*>(data);
  // The compiled list stays mapped in memory for the life of the process; the
  // copy on disk is not needed again.
  std::error_code ignored;
  std::filesystem::remove_all(self.storage_, ignored);
  self.storage_.clear();

  if (!filter) {
    self.failure_ = std::string("the web view's load filter could not be compiled: ") +
                    (error ? error->message : "the engine gave no reason");
    self.pending_.clear();
    self.failed_(*self.failure_);
    return;
  }
  self.filter_ = std::move(filter);
  auto pending = std::move(self.pending_);
  self.pending_.clear();
  for (auto& [manager, load] : pending) {
    webkit_user_content_manager_add_filter(manager.get(), self.filter_.get());
    load();
  }
}

}  // namespace quorvane::gtk
