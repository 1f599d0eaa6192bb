// The folder dialog, which leaves no trace of the folders chosen in it.
//
// GTK's file dialog adds every folder chosen with its Open button to the
// desktop's list of recently used files (recently-used.xbel in the user's data
// folder), and every file dialog of every application then offers it under
// "Recent". GTK 4.8 has no switch for one dialog: turning the recent list off
// for the process (the gtk-recent-files-enabled setting) makes GTK write the
// user's whole list back empty, losing every other application's entries.
// GTK records the choice only when the dialog closes with one of its "accept"
// answers, so this dialog's Open button closes it with an answer of its own,
// and the dialog hands over the folder it shows or the one selected in it.
//
// Since nothing is recorded, GTK's own first page, "Recent", would always be
// empty. The dialog opens instead in the folder chosen last in this run, which
// only the picker holds, in memory, or else in the home folder.
//
// GtkFileChooserDialog is the dialog GtkFileChooserNative shows outside a
// sandbox; both give way to GtkFileDialog in later GTK versions, where this
// needs looking at again (gtk_compat.hpp).

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <system_error>
#include <utility>

#include "shell/gtk/folder_dialog.hpp"
#include "shell/gtk/glib_ptr.hpp"
#include "shell/gtk/gtk_compat.hpp"

namespace quorvane::gtk {
namespace {

using FolderDone = std::function<void(std::optional<std::filesystem::path>)>;

// Any positive answer that GTK does not take for "accept".
constexpr int open_answer = 1;

void on_answer(GtkDialog* dialog, int answer, gpointer data) {
  const std::unique_ptr<FolderDone> done(static_cast<FolderDone*>(data));
  std::optional<std::filesystem::path> folder;
  if (answer == open_answer) folder = chosen_local_path(GTK_FILE_CHOOSER(dialog));
  gtk_window_destroy(GTK_WINDOW(dialog));
  (*done)(std::move(folder));
}

// Where the dialog opens: the folder chosen last while it is still there,
// else the home folder.
std::filesystem::path start_folder(const std::optional<std::filesystem::path>& last) {
  std::error_code error;
  if (last && std::filesystem::is_directory(*last, error)) return *last;
  return g_get_home_dir();
}

void pick_folder(GtkWindow* parent, const std::filesystem::path& start, FolderDone done) {
  // Enter answers with Open, and Open looks as it does in every other dialog.
  GtkWidget* dialog = new_file_dialog("Open folder", parent, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, "_Open", open_answer);
  // Should GTK refuse the folder, the dialog opens where GTK would open it.
  GObjectPtr<GFile> folder(g_file_new_for_path(start.c_str()));
  show_folder_in(GTK_FILE_CHOOSER(dialog), folder.get(), nullptr);
  g_signal_connect(dialog, "response", G_CALLBACK(on_answer), new FolderDone(std::move(done)));
  gtk_window_present(GTK_WINDOW(dialog));
}

}  // namespace

FolderPicker native_folder_picker() {
  // The folder chosen last with this picker; the shell makes one picker per
  // run, so it is gone at quit, and it is never written anywhere.
  auto last = std::make_shared<std::optional<std::filesystem::path>>();
  return [last](GtkWindow* parent, FolderDone done) {
    pick_folder(parent, start_folder(*last),
                [last, done = std::move(done)](std::optional<std::filesystem::path> folder) {
                  if (folder) *last = *folder;
                  done(std::move(folder));
                });
  };
}

}  // namespace quorvane::gtk
