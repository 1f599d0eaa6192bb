#pragma once

// What keeps the page from reaching anything outside the application: a
// content rule list the web engine itself applies to every load.

#include <webkit/webkit.h>

#include <string>

#include "app/result.hpp"

namespace quorvane::gtk {

// The rule list, in the web engine's content-blocker JSON: every load is
// blocked except those of the app's own pages and assets under `origin`.
std::string load_rules(const std::string& origin);

// A compiled filter that owns its reference to the engine's object.
class LoadFilter {
 public:
  explicit LoadFilter(WebKitUserContentFilter* owned) : filter_(owned) {}
  LoadFilter(const LoadFilter&) = delete;
  LoadFilter& operator=(const LoadFilter&) = delete;
  LoadFilter(LoadFilter&& other) noexcept : filter_(other.filter_) { other.filter_ = nullptr; }
  LoadFilter& operator=(LoadFilter&&) = delete;
  ~LoadFilter() {
    if (filter_ != nullptr) webkit_user_content_filter_unref(filter_);
  }

  // Makes every web view that uses `manager` apply the filter to its loads.
  void apply_to(WebKitUserContentManager* manager) const { webkit_user_content_manager_add_filter(manager, filter_); }

 private:
  WebKitUserContentFilter* filter_;
};

// Compiles the rules for the app's own origin. The engine compiles rule lists
// only into a folder on disk; a temporary folder serves and is removed again
// before this returns. Runs the default main context until the engine is
// done, so call it before the application's main loop starts.
Result<LoadFilter> compile_load_filter();

}  // namespace quorvane::gtk
