// The deprecated GTK calls the backend needs; gtk_compat.hpp says why, and
// when they go.

#include "shell/gtk/gtk_compat.hpp"

namespace quorvane::gtk {

G_GNUC_BEGIN_IGNORE_DEPRECATIONS

GtkWidget* new_file_dialog(const char* title, GtkWindow* parent, GtkFileChooserAction action,
                           const char* accept_label, int accept_answer) {
  // The buttons after `action` come in label-and-answer pairs, ended by nullptr; Cancel always
  // answers GTK_RESPONSE_CANCEL.
  GtkWidget* dialog =
      gtk_file_chooser_dialog_new(title, parent, action, "_Cancel", GTK_RESPONSE_CANCEL, accept_label, accept_answer, nullptr);
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  answer_enter_with(dialog, accept_answer);
  // The accepting button is found again by its answer, which `new_file_dialog` just gave it, so
  // that answer must differ from GTK_RESPONSE_CANCEL.
  gtk_widget_add_css_class(gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), accept_answer), "suggested-action");
  return dialog;
}

GObjectPtr<GFile> chosen_file(GtkFileChooser* chooser) { return GObjectPtr<GFile>(gtk_file_chooser_get_file(chooser)); }

std::optional<std::filesystem::path> chosen_local_path(GtkFileChooser* chooser) {
  // Nothing comes back in two cases: nothing is chosen yet, or the choice has no local path, as
  // with a remote location.
  const GObjectPtr<GFile> file = chosen_file(chooser);
  if (!file) return std::nullopt;
  const GCharPtr path(g_file_get_path(file.get()));
  if (!path) return std::nullopt;  // not a local one
  // The path is copied out here before GCharPtr frees GLib's string at the end of the scope.
  return std::filesystem::path(path.get());
}

bool show_folder_in(GtkFileChooser* chooser, GFile* folder, GError** error) {
  // GTK's gboolean is turned into a bool; when GTK refuses the folder, `error` is filled in if it
  // is not null.
  return gtk_file_chooser_set_current_folder(chooser, folder, error) != FALSE;
}

void suggest_file_name(GtkFileChooser* chooser, const char* name) { gtk_file_chooser_set_current_name(chooser, name); }

GtkWidget* new_message_dialog(GtkWindow* parent, GtkMessageType type, GtkButtonsType buttons,
                              const std::string& primary, const std::string& secondary) {
  // The text goes through "%s", so a % in a message is printed as written.
  GtkWidget* dialog =
      gtk_message_dialog_new(parent, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                             type, buttons, "%s", primary.c_str());
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", secondary.c_str());
  return dialog;
}

GtkWidget* add_answer(GtkWidget* dialog, const char* label, int answer) {
  return gtk_dialog_add_button(GTK_DIALOG(dialog), label, answer);
}

void answer_enter_with(GtkWidget* dialog, int answer) { gtk_dialog_set_default_response(GTK_DIALOG(dialog), answer); }

G_GNUC_END_IGNORE_DEPRECATIONS

}  // namespace quorvane::gtk
