// The save dialog, which, like the folder dialog, leaves no trace of the
// files saved with it.
//
// GTK's file dialog adds every file saved with its Save button to the
// desktop's list of recently used files, and asks before replacing a file,
// both only when the dialog closes with one of its "accept" answers (see
// folder_dialog.cpp). This dialog's Save button closes it with an answer of
// its own, so nothing is recorded, and the dialog asks before replacing a file
// itself, with the words GTK uses. Like the folder dialog, this needs looking
// at again where GtkFileDialog replaces GtkFileChooserDialog (gtk_compat.hpp).

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "shell/gtk/glib_ptr.hpp"
#include "shell/gtk/gtk_compat.hpp"
#include "shell/gtk/save_dialog.hpp"

namespace quorvane::gtk {
namespace {

using SaveDone = std::function<void(std::optional<std::filesystem::path>)>;

// Any positive answer that GTK does not take for "accept".
constexpr int save_answer = 1;
constexpr int replace_answer = 2;

// Ends the dialog with `path` (or with nothing).
void finish(GtkWidget* chooser, std::optional<std::filesystem::path> path) {
  const std::unique_ptr<SaveDone> done(static_cast<SaveDone*>(g_object_steal_data(G_OBJECT(chooser), "done")));
  gtk_window_destroy(GTK_WINDOW(chooser));
  if (done) (*done)(std::move(path));
}

// Asks whether to replace an existing file; the save dialog stays open
// behind the question, and comes back if the answer is no.
void confirm_replacing(GtkWidget* chooser, const std::filesystem::path& path) {
  GtkWidget* question = new_message_dialog(
      GTK_WINDOW(chooser), GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE,
      "A file named \u201c" + path.filename().string() + "\u201d already exists. Do you want to replace it?",
      "The file already exists in \u201c" + path.parent_path().filename().string() +
          "\u201d. Replacing it will overwrite its contents.");
  add_answer(question, "_Cancel", GTK_RESPONSE_CANCEL);
  GtkWidget* replace = add_answer(question, "_Replace", replace_answer);
  gtk_widget_add_css_class(replace, "destructive-action");
  // As in GTK's own question: Enter replaces.
  answer_enter_with(question, replace_answer);
  // Not shown by the dialog; names its window for the desktop and for tests.
  gtk_window_set_title(GTK_WINDOW(question), "Replace File");
  g_object_set_data_full(G_OBJECT(question), "path", new std::filesystem::path(path),
                         [](gpointer data) { delete static_cast<std::filesystem::path*>(data); });
  g_signal_connect(question, "response", G_CALLBACK(+[](GtkDialog* dialog, int answer, gpointer data) {
    auto* chooser = static_cast<GtkWidget*>(data);
    const auto path = *static_cast<std::filesystem::path*>(g_object_get_data(G_OBJECT(dialog), "path"));
    gtk_window_destroy(GTK_WINDOW(dialog));
    if (answer == replace_answer) finish(chooser, path);
  }), chooser);
  gtk_window_present(GTK_WINDOW(question));
}

void on_answer(GtkDialog* dialog, int answer, gpointer) {
  if (answer != save_answer) {
    finish(GTK_WIDGET(dialog), std::nullopt);
    return;
  }
  const auto path = chosen_local_path(GTK_FILE_CHOOSER(dialog));
  if (!path) return;  // no name yet: the dialog stays
  std::error_code error;
  if (std::filesystem::is_directory(*path, error)) {
    // A folder's name typed in: the dialog goes into the folder, as GTK's does.
    GObjectPtr<GFile> folder(g_file_new_for_path(path->c_str()));
    show_folder_in(GTK_FILE_CHOOSER(dialog), folder.get(), nullptr);
    return;
  }
  if (std::filesystem::exists(*path, error)) {
    confirm_replacing(GTK_WIDGET(dialog), *path);
    return;
  }
  finish(GTK_WIDGET(dialog), path);
}

void pick_save_path(GtkWindow* parent, const std::string& suggested_name, SaveDone done) {
  // Enter answers with Save, and Save looks as it does in every other dialog.
  GtkWidget* dialog =
      new_file_dialog("Export History as CSV", parent, GTK_FILE_CHOOSER_ACTION_SAVE, "_Save", save_answer);
  suggest_file_name(GTK_FILE_CHOOSER(dialog), suggested_name.c_str());
  g_object_set_data_full(G_OBJECT(dialog), "done", new SaveDone(std::move(done)),
                         [](gpointer data) { delete static_cast<SaveDone*>(data); });
  g_signal_connect(dialog, "response", G_CALLBACK(on_answer), nullptr);
  gtk_window_present(GTK_WINDOW(dialog));
}

}  // namespace

SavePicker native_save_picker() { return pick_save_path; }

}  // namespace quorvane::gtk
