#pragma once

// The menu entries that act on the page, each an application action of its
// own that the page's state enables.

#include <gtk/gtk.h>

#include "app/page_entries.hpp"
#include "shell/gtk/application_menu.hpp"

namespace quorvane::gtk {

// The application action behind an entry that acts on the page.
const char* page_action_name(PageAction action);

// Adds a disabled application action for each entry that acts on the page;
// `follow_page_state` enables them. Call from `install_application_menu`.
void install_page_actions(GtkApplication* application, ApplicationMenu& menu);

// Enables each page entry whose condition the page's state meets.
void follow_page_state(ApplicationMenu& menu, const PageState& state);

}  // namespace quorvane::gtk
