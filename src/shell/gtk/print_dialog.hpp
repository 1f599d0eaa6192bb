#pragma once

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <functional>

namespace quorvane::gtk {

// Runs a print of the page; says whether printing started (the operation then
// reports "finished" or "failed"), or whether the user cancelled.
using PrintRunner = std::function<bool(WebKitPrintOperation* operation, GtkWindow* parent)>;

// GTK's print dialog, whose Print to File writes a PDF.
PrintRunner native_print_dialog();

}  // namespace quorvane::gtk
