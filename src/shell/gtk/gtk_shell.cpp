#include "shell/gtk/gtk_shell.hpp"

#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <string>

#include "shell/gtk/application_menu.hpp"
#include "shell/gtk/asset_scheme.hpp"
#include "shell/gtk/folder_input.hpp"
#include "shell/gtk/glib_ptr.hpp"
#include "shell/gtk/key_translator_focus.hpp"
#include "shell/gtk/load_filter.hpp"
#include "shell/gtk/main_window.hpp"
#include "shell/gtk/navigation_policy.hpp"
#include "shell/gtk/page_actions.hpp"
#include "shell/gtk/page_zoom.hpp"
#include "shell/gtk/private_session.hpp"

namespace quorvane::gtk {
namespace {

// What the GTK callbacks need while the application runs.
struct RunState {
  const ShellConfig* config = nullptr;
  const CommandHandler* commands = nullptr;
  std::size_t reply_capacity = 0;
  FolderPicker folder_picker;  // remembers the folder chosen last, for this run only
  PageStateListener page_state;
  const PageLoadedListener* page_loaded = nullptr;
  LoadFilter* load_filter = nullptr;
  ApplicationMenu menu;
  std::optional<std::string> failure;  // why the run had to end early
};

void on_load_changed(WebKitWebView* web_view, WebKitLoadEvent event, gpointer user_data) {
  const auto& state = *static_cast<RunState*>(user_data);
  if (event != WEBKIT_LOAD_FINISHED || !*state.page_loaded) return;
  try {
    (*state.page_loaded)(GTK_WINDOW(gtk_widget_get_root(GTK_WIDGET(web_view))), web_view);
  } catch (const std::exception& error) {
    g_warning("page loaded listener failed: %s", error.what());
  } catch (...) {
    g_warning("page loaded listener failed");
  }
}

// What is set up once for the whole process, as GTK starts: the menu and its
// actions, the window icon, and the app's scheme on the default web context,
// which lives as long as the process and takes a scheme only once.
void on_startup(GtkApplication* application, gpointer user_data) {
  auto& state = *static_cast<RunState*>(user_data);
  const ShellConfig& config = *state.config;
  install_application_menu(application, state.menu);
  const std::string application_id(config.identity.application_id);
  install_default_window_icon(application_id.c_str());
  register_asset_scheme(webkit_web_context_get_default(), *config.assets);
}

// Opens the main window, unless it is open already.
void on_activate(GtkApplication* application, gpointer user_data) {
  auto& state = *static_cast<RunState*>(user_data);
  if (gtk_application_get_windows(application) != nullptr) return;  // the one window is already open
  const ShellConfig& config = *state.config;

  WebKitWebContext* context = webkit_web_context_get_default();
  const GObjectPtr<WebKitUserContentManager> content_manager =
      new_bridge_content_manager(*state.commands, state.reply_capacity);
  listen_to_page_state(content_manager.get(), state.page_state);
  auto* web_view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "network-session",
                                                private_network_session(), "user-content-manager",
                                                content_manager.get(), nullptr));
  restrict_navigation(web_view);
  keep_key_translator_out_of_focus(web_view);
  zoom_with_control_and_wheel(web_view);
  answer_file_choosers_with_folders(web_view, state.folder_picker);
  g_signal_connect(web_view, "load-changed", G_CALLBACK(on_load_changed), &state);

  GtkWindow* window = new_window_from_record(application, config.main_window, GTK_WIDGET(web_view));
  attach_application_menu(state.menu, GTK_APPLICATION_WINDOW(window), web_view);
  size_window_for_content(window, GTK_WIDGET(web_view), config.main_window.inner_size);
  const std::string page = std::string(app_origin) + std::string(config.main_window.initial_page);
  state.load_filter->apply_then(content_manager.get(), [view = GObjectPtr<WebKitWebView>::share(web_view), page] {
    webkit_web_view_load_uri(view.get(), page.c_str());
  });
  show_window_from_record(window, config.main_window);
}

// Without a display GTK would print its own warning and end the process
// itself, so the display is opened first and its absence reported as a
// start-up failure of the shell.
Result<void> open_display() {
  if (gtk_init_check()) return {};
  const char* wayland = g_getenv("WAYLAND_DISPLAY");
  const char* x11 = g_getenv("DISPLAY");
  if ((wayland == nullptr || *wayland == '\0') && (x11 == nullptr || *x11 == '\0')) {
    return Error{"no display to open the window on (neither WAYLAND_DISPLAY nor DISPLAY is set)"};
  }
  std::string names;
  if (wayland != nullptr && *wayland != '\0') names += std::string("WAYLAND_DISPLAY=") + wayland;
  if (x11 != nullptr && *x11 != '\0') names += (names.empty() ? "" : ", ") + std::string("DISPLAY=") + x11;
  return Error{"cannot open the display (" + names + ")"};
}


// Set-up runs in GLib callbacks, out of which nothing may be thrown: a
// failure there ends the run, which then fails like any start-up failure.
template <void (*set_up)(GtkApplication*, gpointer)>
void guarded(GtkApplication* application, gpointer user_data) {
  auto& state = *static_cast<RunState*>(user_data);
  try {
    set_up(application, user_data);
    return;
  } catch (const std::bad_alloc&) {
    state.failure = "out of memory while opening the window";
  } catch (const std::exception& error) {
    state.failure = error.what();
  } catch (...) {
    state.failure = "the window could not be opened";
  }
  g_application_quit(G_APPLICATION(application));
}

}  // namespace

GtkShell::GtkShell() : save_picker_(native_save_picker()), print_runner_(native_print_dialog()) {}

Result<void> GtkShell::run(const ShellConfig& config) {
  if (config.assets == nullptr) return Error{"the shell was given no assets"};
  if (auto display = open_display(); !display) return display;
  const AppHandle handle{
      .product_name = config.identity.product_name,
      .package_version = config.identity.version,
      .packaging = config.packaging,
      .default_window_icon_png = config.default_window_icon_png,
  };

  RunState state;
  state.config = &config;
  state.commands = &command_handler_;
  state.reply_capacity = reply_capacity_;
  state.folder_picker = folder_picker_ ? folder_picker_ : native_folder_picker();
  state.page_loaded = &page_loaded_;
  if (menu_builder_) {
    auto menu = menu_builder_(handle);
    if (!menu) return menu.error();
    state.menu.menu = std::move(menu).value();
  }
  state.menu.icon_name = std::string(config.identity.application_id);
  state.menu.default_window_icon_png = config.default_window_icon_png;
  state.menu.on_item_chosen = [this, &handle](const std::string& id) {
    if (menu_event_listener_) menu_event_listener_(handle, MenuEvent{id});
  };
  state.menu.save_picker = &save_picker_;
  state.menu.print_runner = &print_runner_;
  state.page_state = [&state](std::string_view report) {
    if (const auto reported = page_state_from_json(report)) follow_page_state(state.menu, *reported);
  };

  const std::string application_id(config.identity.application_id);
  // Each start is its own instance: nothing is shared with, or handed to, an
  // instance that is already running.
  GObjectPtr<GtkApplication> application(
      gtk_application_new(application_id.c_str(), G_APPLICATION_NON_UNIQUE));
  g_signal_connect(application.get(), "startup", G_CALLBACK(guarded<on_startup>), &state);
  g_signal_connect(application.get(), "activate", G_CALLBACK(guarded<on_activate>), &state);
  // Compiled while GTK starts; the page loads once it is ready.
  LoadFilter load_filter([&state, app = application.get()](const std::string& failure) {
    state.failure = failure;
    g_application_quit(G_APPLICATION(app));
  });
  state.load_filter = &load_filter;
  const int status = g_application_run(G_APPLICATION(application.get()), 0, nullptr);
  if (state.failure) return Error{*state.failure};
  if (status != 0) return Error{"the application ended with status " + std::to_string(status)};
  return {};
}

}  // namespace quorvane::gtk

namespace quorvane::shell {

std::unique_ptr<Shell> make_platform_shell() { return std::make_unique<gtk::GtkShell>(); }

}  // namespace quorvane::shell
