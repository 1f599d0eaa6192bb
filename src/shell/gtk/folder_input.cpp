// WebKitGTK does not expand a folder input's choice into the folder's files, so
// the shell answers the page's file chooser itself: a native folder dialog,
// then the chosen folder's files. The page only ever asks for a folder.
// This can go once WebKitGTK fills in folder inputs on its own.
//
// Two answers need more than a list of paths:
// - A folder with no file directly in it (empty, only sub-folders, or not
//   listable). WebKit takes an empty selection for a dismissed dialog and
//   fires `cancel`, so the page could not tell it from one. The request is
//   cancelled, and then the bridge script reports the choice to the page the
//   way a browser that expands folders does: a `change` with no files.
// - A file whose path is not valid UTF-8. WebKit cannot represent such a path
//   and hands the page a nameless, empty file. The page gets the name the user
//   sees (invalid bytes as U+FFFD) on a path that can never be opened, so an
//   analytics name counts as a log that could not be read and any other name
//   is passed over, as the page's own name test decides.

#include "shell/gtk/folder_input.hpp"

#include <algorithm>
#include <memory>
#include <string>

#include "app/folder_listing.hpp"
#include "shell/gtk/glib_ptr.hpp"

namespace quorvane::gtk {
namespace {

// Nothing lies below a device file, so no path under it can be opened.
constexpr const char* never_readable = "/dev/null/";

// The path under which the page gets `file`.
std::string page_path(const std::filesystem::path& file) {
  if (g_utf8_validate(file.c_str(), -1, nullptr)) return file.native();
  const GCharPtr shown(g_filename_display_basename(file.c_str()));
  return std::string(never_readable) + shown.get();
}

// Tells the page that a folder was chosen in which nothing could be offered;
// see the bridge script.
void report_folder_without_files(WebKitWebView* web_view) {
  webkit_web_view_evaluate_javascript(web_view, "window.__QUORVANE_INTERNALS__?.folderChosenWithoutFiles?.()", -1,
                                      nullptr, nullptr, nullptr, nullptr, nullptr);
}

// Tells the page that a folder was chosen and is being listed, which takes a
// while in a large folder; see the bridge script.
void report_folder_listing(WebKitWebView* web_view) {
  webkit_web_view_evaluate_javascript(web_view, "window.__QUORVANE_INTERNALS__?.folderListing?.()", -1, nullptr,
                                      nullptr, nullptr, nullptr, nullptr);
}

gboolean on_run_file_chooser(WebKitWebView* web_view, WebKitFileChooserRequest* request, gpointer user_data) {
  const auto& picker = *static_cast<const FolderPicker*>(user_data);
  auto* parent = GTK_WINDOW(gtk_widget_get_root(GTK_WIDGET(web_view)));
  // Both are held until the dialog has answered.
  picker(parent, [request = GObjectPtr<WebKitFileChooserRequest>::share(request),
                  web_view = GObjectPtr<WebKitWebView>::share(web_view)](std::optional<std::filesystem::path> folder) {
    if (!folder) {
      webkit_file_chooser_request_cancel(request.get());
      return;
    }
    report_folder_listing(web_view.get());
    std::vector<std::string> files;
    for (const auto& file : folder_files(*folder)) files.push_back(page_path(file));
    if (files.empty()) {
      webkit_file_chooser_request_cancel(request.get());
      report_folder_without_files(web_view.get());
      return;
    }
    std::vector<const char*> paths;
    paths.reserve(files.size() + 1);
    for (const auto& file : files) paths.push_back(file.c_str());
    paths.push_back(nullptr);
    webkit_file_chooser_request_select_files(request.get(), paths.data());
  });
  return TRUE;
}

}  // namespace

std::vector<std::filesystem::path> folder_files(const std::filesystem::path& folder) {
  auto files = regular_files_in(folder);
  std::ranges::sort(files, {}, [](const std::filesystem::path& path) { return path.filename().native(); });
  return files;
}

void answer_file_choosers_with_folders(WebKitWebView* web_view, const FolderPicker& picker) {
  g_signal_connect(web_view, "run-file-chooser", G_CALLBACK(on_run_file_chooser), const_cast<FolderPicker*>(&picker));
}

}  // namespace quorvane::gtk
