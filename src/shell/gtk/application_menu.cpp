// The application menu as a GTK menu bar. Every predefined entry becomes an
// application action that does what its role means on a Linux desktop, for the
// main window and its web view; nothing is sent to the page.

#include "shell/gtk/application_menu.hpp"

#include <algorithm>
#include <exception>
#include <string_view>
#include <set>
#include <variant>

#include "shell/gtk/glib_ptr.hpp"
#include "shell/gtk/page_actions.hpp"
#include "shell/gtk/page_zoom.hpp"

namespace quorvane::gtk {
namespace {

// Entries of the application's own all go through one action, told the entry's id.
constexpr const char* item_action = "menu-item";

// The name of the application action behind a role, if the menu shows it.
const char* action_name(MenuRole role);

// Menu labels treat "_" as a mnemonic mark; titles are shown as written.
std::string label_of(const std::string& title) {
  std::string label;
  for (const char c : title) {
    label += c;
    if (c == '_') label += '_';
  }
  return label;
}

// Turns the menu's entries into GMenu sections, split where the menu has separators.
class ModelWriter {
 public:
  explicit ModelWriter(ApplicationMenu& menu) : menu_(menu) {}

  GObjectPtr<GMenu> menu_bar() {
    GObjectPtr<GMenu> bar(g_menu_new());
    // A GTK menu bar holds submenus only.
    for (const auto& entry : menu_.menu.entries) {
      if (const auto* submenu = std::get_if<Submenu>(&entry.value)) append_submenu(bar.get(), *submenu);
    }
    return bar;
  }

  [[nodiscard]] const std::set<MenuRole>& roles_shown() const { return roles_shown_; }

 private:
  void append_submenu(GMenu* parent, const Submenu& submenu) {
    GObjectPtr<GMenu> child(g_menu_new());
    GObjectPtr<GMenu> section(g_menu_new());
    const auto close_section = [&] {
      if (g_menu_model_get_n_items(G_MENU_MODEL(section.get())) == 0) return;
      g_menu_append_section(child.get(), nullptr, G_MENU_MODEL(section.get()));
      section = GObjectPtr<GMenu>(g_menu_new());
    };
    for (const auto& entry : submenu.entries) {
      if (const auto* nested = std::get_if<Submenu>(&entry.value)) {
        append_submenu(section.get(), *nested);
      } else if (const auto* predefined = std::get_if<PredefinedEntry>(&entry.value)) {
        if (predefined->role == MenuRole::Separator) {
          close_section();
        } else {
          append_predefined(section.get(), *predefined);
        }
      } else if (const auto* item = std::get_if<MenuItem>(&entry.value)) {
        append_own(section.get(), item->id, item->title);
      } else if (const auto* check = std::get_if<CheckItem>(&entry.value)) {
        append_own(section.get(), check->id, check->title);
      } else if (const auto* icon = std::get_if<IconItem>(&entry.value)) {
        append_own(section.get(), icon->id, icon->title);
      } else if (const auto* page = std::get_if<PageEntry>(&entry.value)) {
        append_page(section.get(), *page);
      }
    }
    close_section();
    // A submenu with nothing to show (the Help menu: a Mac fills it with its
    // menu search, which Linux desktops lack) would open as an empty popover.
    if (g_menu_model_get_n_items(G_MENU_MODEL(child.get())) == 0) return;
    g_menu_append_submenu(parent, label_of(submenu.title).c_str(), G_MENU_MODEL(child.get()));
  }

  void append_predefined(GMenu* section, const PredefinedEntry& entry) {
    const char* action = action_name(entry.role);
    if (action == nullptr) return;
    GObjectPtr<GMenuItem> item(g_menu_item_new(label_of(entry.title).c_str(), nullptr));
    const std::string name = std::string("app.") + action;
    if (entry.role == MenuRole::About) {
      // Each About entry opens the panel with its own metadata.
      g_menu_item_set_action_and_target_value(item.get(), name.c_str(),
                                              g_variant_new_uint32(static_cast<guint32>(menu_.about_panels.size())));
      menu_.about_panels.push_back(entry.about);
    } else {
      g_menu_item_set_action_and_target_value(item.get(), name.c_str(), nullptr);
    }
    if (const auto accelerator = linux_accelerator(entry.role)) {
      g_menu_item_set_attribute(item.get(), "accel", "s", accelerator->c_str());
    }
    g_menu_append_item(section, item.get());
    roles_shown_.insert(entry.role);
  }

  void append_own(GMenu* section, const std::string& id, const std::string& title) {
    GObjectPtr<GMenuItem> item(g_menu_item_new(label_of(title).c_str(), nullptr));
    const std::string name = std::string("app.") + item_action;
    g_menu_item_set_action_and_target_value(item.get(), name.c_str(), g_variant_new_string(id.c_str()));
    g_menu_append_item(section, item.get());
  }

  // An entry that acts on the page has an action of its own, so that it can
  // be enabled and disabled as the page's state changes.
  void append_page(GMenu* section, const PageEntry& entry) {
    const std::string name = std::string("app.") + page_action_name(entry.action);
    GObjectPtr<GMenuItem> item(g_menu_item_new(label_of(entry.title).c_str(), name.c_str()));
    if (entry.key) g_menu_item_set_attribute(item.get(), "accel", "s", linux_accelerator(*entry.key).c_str());
    g_menu_append_item(section, item.get());
    menu_.page_entries_shown.push_back(entry);
  }

  ApplicationMenu& menu_;
  std::set<MenuRole> roles_shown_;
};

// Keeps `slot` pointing at `object` until the object goes.
template <typename T>
void watch(T*& slot, T* object) {
  slot = object;
  g_object_add_weak_pointer(G_OBJECT(object), reinterpret_cast<gpointer*>(&slot));
}

template <typename T>
void unwatch(T*& slot) {
  if (slot != nullptr) g_object_remove_weak_pointer(G_OBJECT(slot), reinterpret_cast<gpointer*>(&slot));
  slot = nullptr;
}

GObjectPtr<GdkTexture> texture_from_png(const std::vector<std::uint8_t>& png) {
  const GBytesPtr bytes(g_bytes_new(png.data(), png.size()));
  GErrorPtr error;  // an unreadable icon leaves the dialog without one
  return GObjectPtr<GdkTexture>(gdk_texture_new_from_bytes(bytes.get(), out(error)));
}

// Runs once, when the About dialog gives its first focus. A label selects
// its text only after it has taken the focus, so the selection is undone
// right after.
void keep_name_unselected(GObject* dialog, GParamSpec*, gpointer) {
  g_signal_handlers_disconnect_by_func(dialog, reinterpret_cast<gpointer>(keep_name_unselected), nullptr);
  GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(dialog));
  if (focus == nullptr || !GTK_IS_LABEL(focus)) return;
  g_idle_add_full(
      G_PRIORITY_HIGH_IDLE,
      [](gpointer label) -> gboolean {
        gtk_label_select_region(GTK_LABEL(label), 0, 0);
        return G_SOURCE_REMOVE;
      },
      g_object_ref(focus), g_object_unref);
}

// The About dialog is not one of the application's windows (closing the main
// window must still end the application), so the application's keys do not
// reach it on their own. It gets them here: Close Window closes the dialog
// itself, as it would close whichever window has the focus; every other key
// does what it does in the main window.
void give_application_keys(const ApplicationMenu& menu, GtkWindow* dialog) {
  gtk_widget_insert_action_group(GTK_WIDGET(dialog), "app", G_ACTION_GROUP(menu.application));
  GtkEventController* keys = gtk_shortcut_controller_new();
  gtk_shortcut_controller_set_scope(GTK_SHORTCUT_CONTROLLER(keys), GTK_SHORTCUT_SCOPE_MANAGED);
  const GStrvPtr actions(gtk_application_list_action_descriptions(menu.application));
  for (char** action = actions.get(); *action != nullptr; ++action) {
    const GStrvPtr accelerators(gtk_application_get_accels_for_action(menu.application, *action));
    for (char** accelerator = accelerators.get(); *accelerator != nullptr; ++accelerator) {
      GtkShortcutAction* what = std::string_view(*action) == "app.close-window"
                                    ? gtk_named_action_new("window.close")
                                    : gtk_named_action_new(*action);
      gtk_shortcut_controller_add_shortcut(GTK_SHORTCUT_CONTROLLER(keys),
                                           gtk_shortcut_new(gtk_shortcut_trigger_parse_string(*accelerator), what));
    }
  }
  gtk_widget_add_controller(GTK_WIDGET(dialog), keys);
}

// The platform's About dialog, showing only what the metadata holds. An entry
// without metadata gets GTK's defaults: the application's name and window icon.
void show_about(ApplicationMenu& menu, guint32 panel) {
  if (menu.about_dialog != nullptr) {
    gtk_window_present(menu.about_dialog);
    return;
  }
  auto* dialog = GTK_ABOUT_DIALOG(gtk_about_dialog_new());
  if (panel < menu.about_panels.size() && menu.about_panels[panel]) {
    const AboutMetadata& about = *menu.about_panels[panel];
    if (about.name) gtk_about_dialog_set_program_name(dialog, about.name->c_str());
    // As on a Mac: the short version, then the full one in brackets.
    if (about.short_version && about.version) {
      gtk_about_dialog_set_version(dialog, (*about.short_version + " (" + *about.version + ")").c_str());
    } else if (const auto& version = about.version ? about.version : about.short_version) {
      gtk_about_dialog_set_version(dialog, version->c_str());
    }
    if (about.copyright) gtk_about_dialog_set_copyright(dialog, about.copyright->c_str());
    if (about.credits) {
      const char* lines[] = {about.credits->c_str(), nullptr};
      gtk_about_dialog_add_credit_section(dialog, "Credits", lines);
    }
    if (about.icon_png && !menu.icon_name.empty() &&
        std::ranges::equal(*about.icon_png, menu.default_window_icon_png)) {
      // The dialog shows its logo at 128 pixels and more: the icon theme
      // holds sharper members of the same icon than the 64-pixel one.
      gtk_about_dialog_set_logo_icon_name(dialog, menu.icon_name.c_str());
    } else if (about.icon_png) {
      if (const auto icon = texture_from_png(*about.icon_png)) {
        gtk_about_dialog_set_logo(dialog, GDK_PAINTABLE(icon.get()));
      }
    }
  }
  // Not one of the application's windows: closing the main window still ends
  // the application, and takes the dialog with it.
  if (menu.main_window != nullptr) {
    gtk_window_set_transient_for(GTK_WINDOW(dialog), menu.main_window);
    gtk_window_set_destroy_with_parent(GTK_WINDOW(dialog), TRUE);
  }
  give_application_keys(menu, GTK_WINDOW(dialog));
  // A selectable label that takes the first focus selects all its text; the
  // name should not open selected.
  g_signal_connect(dialog, "notify::focus-widget", G_CALLBACK(keep_name_unselected), nullptr);
  watch(menu.about_dialog, GTK_WINDOW(dialog));
  gtk_window_present(GTK_WINDOW(dialog));
}

void edit(const ApplicationMenu& menu, const char* command) {
  if (menu.web_view != nullptr) webkit_web_view_execute_editing_command(menu.web_view, command);
}

// Zooms the page in the main window, if it is still open.
void zoom(const ApplicationMenu& menu, PageZoom change) {
  if (menu.web_view != nullptr) zoom_page(menu.web_view, change);
}

// Runs `act` on the main window, if it is still open.
void on_main_window(const ApplicationMenu& menu, void (*act)(GtkWindow*)) {
  if (menu.main_window != nullptr) act(menu.main_window);
}

// Switches a state of the main window, if it is still open: `off` when
// `is_on` says it is on, `on` otherwise.
template <gboolean (*is_on)(GtkWindow*), void (*on)(GtkWindow*), void (*off)(GtkWindow*)>
void toggle_main_window(ApplicationMenu& menu, GVariant*) {
  on_main_window(menu, [](GtkWindow* window) { is_on(window) ? off(window) : on(window); });
}

using Perform = void (*)(ApplicationMenu& menu, GVariant* parameter);

// The application action behind each role that is shown, and what it does on
// a Linux desktop. Services and Hide Others have no counterpart there (there
// is no Services menu, and no hiding of other applications' windows), so they
// are left out of the menu rather than given an action that does nothing.
struct RoleAction {
  MenuRole role;
  const char* name;
  Perform perform;
};

constexpr RoleAction role_actions[] = {
    {MenuRole::About, "about",
     [](ApplicationMenu& menu, GVariant* panel) { show_about(menu, g_variant_get_uint32(panel)); }},
    // Hiding an application on Linux is minimizing its window: a window that is
    // only made invisible has no entry in the task bar or the overview, and a
    // second start opens a separate instance, so nothing could bring it back.
    {MenuRole::Hide, "hide", [](ApplicationMenu& menu, GVariant*) { on_main_window(menu, gtk_window_minimize); }},
    {MenuRole::Quit, "quit",
     [](ApplicationMenu& menu, GVariant*) { g_application_quit(G_APPLICATION(menu.application)); }},
    // The only window: closing it ends the application.
    {MenuRole::CloseWindow, "close-window",
     [](ApplicationMenu& menu, GVariant*) { on_main_window(menu, gtk_window_close); }},
    {MenuRole::Undo, "undo", [](ApplicationMenu& menu, GVariant*) { edit(menu, WEBKIT_EDITING_COMMAND_UNDO); }},
    {MenuRole::Redo, "redo", [](ApplicationMenu& menu, GVariant*) { edit(menu, WEBKIT_EDITING_COMMAND_REDO); }},
    {MenuRole::Cut, "cut", [](ApplicationMenu& menu, GVariant*) { edit(menu, WEBKIT_EDITING_COMMAND_CUT); }},
    {MenuRole::Copy, "copy", [](ApplicationMenu& menu, GVariant*) { edit(menu, WEBKIT_EDITING_COMMAND_COPY); }},
    {MenuRole::Paste, "paste", [](ApplicationMenu& menu, GVariant*) { edit(menu, WEBKIT_EDITING_COMMAND_PASTE); }},
    {MenuRole::SelectAll, "select-all",
     [](ApplicationMenu& menu, GVariant*) { edit(menu, WEBKIT_EDITING_COMMAND_SELECT_ALL); }},
    {MenuRole::ToggleFullScreen, "toggle-fullscreen",
     toggle_main_window<gtk_window_is_fullscreen, gtk_window_fullscreen, gtk_window_unfullscreen>},
    {MenuRole::Minimize, "minimize",
     [](ApplicationMenu& menu, GVariant*) { on_main_window(menu, gtk_window_minimize); }},
    // Zoom switches between the window's own size and filling the screen.
    {MenuRole::Zoom, "zoom", toggle_main_window<gtk_window_is_maximized, gtk_window_maximize, gtk_window_unmaximize>},
    {MenuRole::ActualSize, "zoom-actual-size",
     [](ApplicationMenu& menu, GVariant*) { zoom(menu, PageZoom::ActualSize); }},
    {MenuRole::ZoomIn, "zoom-in", [](ApplicationMenu& menu, GVariant*) { zoom(menu, PageZoom::In); }},
    {MenuRole::ZoomOut, "zoom-out", [](ApplicationMenu& menu, GVariant*) { zoom(menu, PageZoom::Out); }},
};

const char* action_name(MenuRole role) {
  for (const auto& action : role_actions) {
    if (action.role == role) return action.name;
  }
  return nullptr;
}

// What an action's activation needs: the menu, and what its role does.
struct BoundAction {
  ApplicationMenu* menu;
  Perform perform;
};

// A GLib callback: nothing may be thrown out of it. A menu action that fails
// is logged, and the application carries on.
void on_role_action(GSimpleAction* action, GVariant* parameter, gpointer data) {
  const auto& bound = *static_cast<const BoundAction*>(data);
  try {
    bound.perform(*bound.menu, parameter);
  } catch (const std::exception& error) {
    g_warning("menu action %s failed: %s", g_action_get_name(G_ACTION(action)), error.what());
  } catch (...) {
    g_warning("menu action %s failed", g_action_get_name(G_ACTION(action)));
  }
}

void on_item_action(GSimpleAction*, GVariant* parameter, gpointer data) {
  const auto& menu = *static_cast<ApplicationMenu*>(data);
  try {
    if (menu.on_item_chosen) menu.on_item_chosen(g_variant_get_string(parameter, nullptr));
  } catch (const std::exception& error) {
    g_warning("menu entry %s failed: %s", g_variant_get_string(parameter, nullptr), error.what());
  } catch (...) {
    g_warning("menu entry %s failed", g_variant_get_string(parameter, nullptr));
  }
}

void add_action(GtkApplication* application, const char* name, const GVariantType* parameter,
                GCallback activate, gpointer data, GClosureNotify release) {
  GObjectPtr<GSimpleAction> action(g_simple_action_new(name, parameter));
  g_signal_connect_data(action.get(), "activate", activate, data, release, GConnectFlags{});
  g_action_map_add_action(G_ACTION_MAP(application), G_ACTION(action.get()));
}

}  // namespace

ApplicationMenu::~ApplicationMenu() {
  unwatch(main_window);
  unwatch(web_view);
  unwatch(about_dialog);
}

std::optional<std::string> linux_accelerator(MenuRole role) {
  // Full screen is F11 on Linux desktops. Control+Command+F has no counterpart
  // there: Command already becomes Ctrl.
  if (role == MenuRole::ToggleFullScreen) return "F11";
  const auto key = key_equivalent(role);
  if (!key) return std::nullopt;
  return linux_accelerator(*key);
}

std::string linux_accelerator(const KeyEquivalent& key) {
  std::string accelerator;
  if (key.shift) accelerator += "<Shift>";
  if (key.command || key.control) accelerator += "<Control>";
  if (key.option) accelerator += "<Alt>";
  // GTK names the keys of signs; letters and digits name themselves.
  switch (key.key) {
    case '+': return accelerator + "plus";
    case '-': return accelerator + "minus";
    default: return accelerator + key.key;
  }
}

std::vector<std::string> linux_accelerators(MenuRole role) {
  std::vector<std::string> accelerators;
  if (auto shown = linux_accelerator(role)) accelerators.push_back(std::move(*shown));
  // The page's zoom answers the keypad's keys too, and Ctrl+= zooms in
  // without Shift on layouts where + shares its key with =, as in every GTK
  // application with a web view.
  switch (role) {
    case MenuRole::ActualSize: accelerators.emplace_back("<Control>KP_0"); break;
    case MenuRole::ZoomIn:
      accelerators.emplace_back("<Control>equal");
      accelerators.emplace_back("<Control>KP_Add");
      break;
    case MenuRole::ZoomOut: accelerators.emplace_back("<Control>KP_Subtract"); break;
    default: break;
  }
  return accelerators;
}

void install_application_menu(GtkApplication* application, ApplicationMenu& menu) {
  menu.application = application;
  for (const auto& action : role_actions) {
    const GVariantType* parameter = action.role == MenuRole::About ? G_VARIANT_TYPE_UINT32 : nullptr;
    add_action(application, action.name, parameter, G_CALLBACK(on_role_action), new BoundAction{&menu, action.perform},
               [](gpointer bound, GClosure*) { delete static_cast<BoundAction*>(bound); });
  }
  add_action(application, item_action, G_VARIANT_TYPE_STRING, G_CALLBACK(on_item_action), &menu, nullptr);
  install_page_actions(application, menu);

  ModelWriter writer(menu);
  const GObjectPtr<GMenu> bar = writer.menu_bar();
  for (const PageEntry& entry : menu.page_entries_shown) {
    if (!entry.key) continue;
    const std::string name = std::string("app.") + page_action_name(entry.action);
    const std::string accelerator = linux_accelerator(*entry.key);
    const char* accelerators[] = {accelerator.c_str(), nullptr};
    gtk_application_set_accels_for_action(application, name.c_str(), accelerators);
  }
  // Only the keys of entries that are shown are taken from the page: the web
  // view keeps every other shortcut.
  for (const MenuRole role : writer.roles_shown()) {
    const auto accelerators = linux_accelerators(role);
    if (accelerators.empty()) continue;
    const std::string name = std::string("app.") + action_name(role);
    std::vector<const char*> list;
    for (const auto& accelerator : accelerators) list.push_back(accelerator.c_str());
    list.push_back(nullptr);
    gtk_application_set_accels_for_action(application, name.c_str(), list.data());
  }
  if (g_menu_model_get_n_items(G_MENU_MODEL(bar.get())) > 0) {
    gtk_application_set_menubar(application, G_MENU_MODEL(bar.get()));
  }
}

void attach_application_menu(ApplicationMenu& menu, GtkApplicationWindow* window, WebKitWebView* web_view) {
  unwatch(menu.main_window);
  unwatch(menu.web_view);
  watch(menu.main_window, GTK_WINDOW(window));
  watch(menu.web_view, web_view);
  gtk_application_window_set_show_menubar(window, TRUE);
}

}  // namespace quorvane::gtk
