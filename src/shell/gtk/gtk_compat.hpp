#pragma once

// The GTK calls the backend still needs that GTK 4.10 and later (Debian 13
// has GTK 4.18) mark as deprecated, and whose successors GTK 4.8 (Debian 12)
// lacks. Each is kept here, and only here, with the warning silenced for it
// alone (gtk_compat.cpp), so the rest of the backend, and the test drivers
// that share these, build with deprecations as errors on both releases.
//
// The dialogs are GtkFileChooserDialog and GtkMessageDialog, both GtkDialogs;
// their successors, GtkFileDialog and GtkAlertDialog, arrive with GTK 4.10.
// All of this goes once Debian 12 is no longer built for and the dialogs move
// to their successors. The folder and save dialogs need looking at again then:
// they keep GTK from recording what is chosen in them by closing with an
// answer of their own (folder_dialog.cpp), which GtkFileDialog does not offer.

#include <gtk/gtk.h>

#include <filesystem>
#include <optional>
#include <string>

#include "shell/gtk/glib_ptr.hpp"

namespace quorvane::gtk {

// A modal file dialog with a "_Cancel" button and an accepting button,
// `accept_label`, which answers `accept_answer`, looks as it does in every
// other dialog and is what Enter presses.
GtkWidget* new_file_dialog(const char* title, GtkWindow* parent, GtkFileChooserAction action,
                           const char* accept_label, int accept_answer);

// The file or folder chosen in `chooser`, if any.
GObjectPtr<GFile> chosen_file(GtkFileChooser* chooser);

// The local path of the file or folder chosen in `chooser`; nothing while none
// is, or when it is not a local one.
std::optional<std::filesystem::path> chosen_local_path(GtkFileChooser* chooser);

// Shows `folder` in `chooser`; says whether GTK took it.
bool show_folder_in(GtkFileChooser* chooser, GFile* folder, GError** error);

// Offers `name` in the chooser's name field.
void suggest_file_name(GtkFileChooser* chooser, const char* name);

// A modal message dialog over `parent`, gone with it, saying `primary` and,
// below it, `secondary`, with `buttons` (GTK_BUTTONS_NONE for buttons of one's
// own, added with add_answer).
GtkWidget* new_message_dialog(GtkWindow* parent, GtkMessageType type, GtkButtonsType buttons,
                              const std::string& primary, const std::string& secondary);

// Adds a button labelled `label` that answers `answer` to a dialog.
GtkWidget* add_answer(GtkWidget* dialog, const char* label, int answer);

// Makes `answer` the dialog's answer to Enter.
void answer_enter_with(GtkWidget* dialog, int answer);

}  // namespace quorvane::gtk
