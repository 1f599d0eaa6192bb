// WebKitGTK does not expand a folder input's choice into the folder's files, so
// the shell answers the page's file chooser itself: a native folder dialog,
// then the chosen folder's files. The page only ever asks for a folder.
// This can go once WebKitGTK fills in folder inputs on its own.

#include <algorithm>
#include <memory>

#include "app/folder_listing.hpp"
#include "shell/gtk/gobject_ptr.hpp"
#include "shell/gtk/gtk_parts.hpp"

namespace quorvane::gtk {
namespace {

gboolean on_run_file_chooser(WebKitWebView* web_view, WebKitFileChooserRequest* request, gpointer user_data) {
  const auto& picker = *static_cast<const FolderPicker*>(user_data);
  auto* parent = GTK_WINDOW(gtk_widget_get_root(GTK_WIDGET(web_view)));
  g_object_ref(request);
  picker(parent, [request](std::optional<std::filesystem::path> folder) {
    if (!folder) {
      webkit_file_chooser_request_cancel(request);
    } else {
      const auto files = folder_files(*folder);
      std::vector<const char*> paths;
      paths.reserve(files.size() + 1);
      for (const auto& file : files) paths.push_back(file.c_str());
      paths.push_back(nullptr);
      webkit_file_chooser_request_select_files(request, paths.data());
    }
    g_object_unref(request);
  });
  return TRUE;
}

// GtkFileChooserNative: the folder dialog that GTK 4.8 offers. Later GTK
// versions replace it with GtkFileDialog.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS
void pick_folder_natively(GtkWindow* parent, std::function<void(std::optional<std::filesystem::path>)> done) {
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
      "Open folder", parent, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, "_Open", "_Cancel");
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  auto* callback = new std::function<void(std::optional<std::filesystem::path>)>(std::move(done));
  g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkNativeDialog* native, int response, gpointer data) {
                     std::unique_ptr<std::function<void(std::optional<std::filesystem::path>)>> finish(
                         static_cast<std::function<void(std::optional<std::filesystem::path>)>*>(data));
                     std::optional<std::filesystem::path> folder;
                     if (response == GTK_RESPONSE_ACCEPT) {
                       GObjectPtr<GFile> file(gtk_file_chooser_get_file(GTK_FILE_CHOOSER(native)));
                       if (file) {
                         if (char* path = g_file_get_path(file.get())) {
                           folder = std::filesystem::path(path);
                           g_free(path);
                         }
                       }
                     }
                     g_object_unref(native);
                     (*finish)(std::move(folder));
                   }),
                   callback);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}
G_GNUC_END_IGNORE_DEPRECATIONS

}  // namespace

FolderPicker native_folder_picker() { return pick_folder_natively; }

std::vector<std::filesystem::path> folder_files(const std::filesystem::path& folder) {
  auto files = regular_files_in(folder);
  std::ranges::sort(files, {}, [](const std::filesystem::path& path) { return path.filename().native(); });
  return files;
}

void answer_file_choosers_with_folders(WebKitWebView* web_view, const FolderPicker& picker) {
  g_signal_connect(web_view, "run-file-chooser", G_CALLBACK(on_run_file_chooser), const_cast<FolderPicker*>(&picker));
}

}  // namespace quorvane::gtk
