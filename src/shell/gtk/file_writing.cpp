// Saving a file the user chose, and telling the user when that failed.

#include "shell/gtk/file_writing.hpp"

#include <glib/gstdio.h>

#include <string>

#include "shell/gtk/glib_ptr.hpp"
#include "shell/gtk/gtk_compat.hpp"

namespace quorvane::gtk {
namespace {

// The reason for a failed save, in the user's words rather than the system's.
std::string plain_reason(const GError* error, const std::filesystem::path& path) {
  const std::string folder = path.parent_path().string();
  if (error != nullptr && error->domain == G_FILE_ERROR) {
    switch (error->code) {
      case G_FILE_ERROR_ACCES:
      case G_FILE_ERROR_PERM: return "You may not save files in the folder \u201c" + folder + "\u201d.";
      case G_FILE_ERROR_ROFS: return "The folder \u201c" + folder + "\u201d is on a disk that can only be read.";
      case G_FILE_ERROR_NOSPC: return "There is not enough free space on the disk.";
      case G_FILE_ERROR_NOENT:
      case G_FILE_ERROR_NOTDIR: return "The folder \u201c" + folder + "\u201d does not exist.";
      case G_FILE_ERROR_ISDIR: return "\u201c" + path.string() + "\u201d is a folder.";
      default: break;
    }
  }
  return error != nullptr ? error->message : "The file could not be written.";
}

}  // namespace

Result<void> write_file_whole(const std::filesystem::path& path, std::string_view text) {
  GErrorPtr error;
  // A temporary file beside the target, renamed over it once it is complete;
  // GLib removes the temporary file when any step fails.
  const bool written = g_file_set_contents_full(path.c_str(), text.data(), static_cast<gssize>(text.size()),
                                                G_FILE_SET_CONTENTS_CONSISTENT, 0666, out(error));
  if (written) return {};
  return Error{plain_reason(error.get(), path)};
}

void show_failure(GtkWindow* parent, const std::string& what, const std::string& why) {
  GtkWidget* dialog = new_message_dialog(parent, GTK_MESSAGE_ERROR, GTK_BUTTONS_CLOSE, what, why);
  g_signal_connect(dialog, "response", G_CALLBACK(gtk_window_destroy), nullptr);
  gtk_window_present(GTK_WINDOW(dialog));
}

}  // namespace quorvane::gtk
