/*
 * Runs GTK's print dialog for the operation; printing counts as started only when the user chose
 * Print.
 */
#include "shell/gtk/print_dialog.hpp"

namespace quorvane::gtk {

PrintRunner native_print_dialog() {
  return [](WebKitPrintOperation* operation, GtkWindow* parent) {
    return webkit_print_operation_run_dialog(operation, parent) == WEBKIT_PRINT_OPERATION_RESPONSE_PRINT;
  };
}

}  // namespace quorvane::gtk
