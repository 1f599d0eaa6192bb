#pragma once

// What keeps the page from reaching anything outside the application: a
// content rule list the web engine itself applies to every load.

#include <webkit/webkit.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "shell/gtk/glib_ptr.hpp"

namespace quorvane::gtk {

// The rule list, in the web engine's content-blocker JSON: every load is
// blocked except those of the app's own pages and assets under `origin`.
std::string load_rules(const std::string& origin);

// The rule list for the app's own origin, compiled in the background while
// the application starts. The engine compiles rule lists only into a folder
// on disk; a temporary folder serves and is removed as soon as the list is
// compiled. Must outlive the application's run.
class LoadFilter {
 public:
  // Starts compiling. `failed` is called on the main loop with what went
  // wrong if the list cannot be compiled; no page is loaded then.
  explicit LoadFilter(std::function<void(const std::string& failure)> failed);
  LoadFilter(const LoadFilter&) = delete;
  LoadFilter& operator=(const LoadFilter&) = delete;
  ~LoadFilter();

  // Makes the web views that use `manager` apply the filter, then calls
  // `load`: at once when the list is compiled, otherwise as soon as it is.
  // Pages must be loaded only from `load`, so that no load goes unfiltered.
  void apply_then(WebKitUserContentManager* manager, std::function<void()> load);

 private:
  static void on_compiled(GObject* store, GAsyncResult* result, gpointer data);

  std::function<void(const std::string&)> failed_;
  std::filesystem::path storage_;
  GObjectPtr<GCancellable> cancellable_;
  WebKitUserContentFilterPtr filter_;
  std::optional<std::string> failure_;
  struct Pending {
    GObjectPtr<WebKitUserContentManager> manager;
    std::function<void()> load;
  };
  std::vector<Pending> pending_;
};

}  // namespace quorvane::gtk
