#include "shell/gtk/gtk_shell.hpp"

#include <memory>
#include <optional>
#include <string>

#include "shell/gtk/gobject_ptr.hpp"
#include "shell/gtk/gtk_parts.hpp"
#include "shell/gtk/load_filter.hpp"
#include "shell/gtk/private_session.hpp"

namespace quorvane::gtk {
namespace {

// What the GTK callbacks need while the application runs.
struct Session {
  const ShellConfig* config = nullptr;
  const CommandHandler* commands = nullptr;
  const FolderPicker* folder_picker = nullptr;
  const PageLoadedListener* page_loaded = nullptr;
  LoadFilter* load_filter = nullptr;
  std::optional<Error> failure;  // why the run had to end early
  ApplicationMenu menu;
};

void on_load_changed(WebKitWebView* web_view, WebKitLoadEvent event, gpointer user_data) {
  const auto& session = *static_cast<Session*>(user_data);
  if (event != WEBKIT_LOAD_FINISHED || !*session.page_loaded) return;
  (*session.page_loaded)(GTK_WINDOW(gtk_widget_get_root(GTK_WIDGET(web_view))), web_view);
}

void on_startup(GtkApplication* application, gpointer user_data) {
  install_application_menu(application, static_cast<Session*>(user_data)->menu);
}

void on_activate(GtkApplication* application, gpointer user_data) {
  auto& session = *static_cast<Session*>(user_data);
  if (gtk_application_get_windows(application) != nullptr) return;  // the one window is already open
  const ShellConfig& config = *session.config;

  const std::string application_id(config.identity.application_id);
  install_default_window_icon(application_id.c_str());

  // The default web context lives as long as the process, and a scheme can be
  // registered with it only once.
  WebKitWebContext* context = webkit_web_context_get_default();
  static bool scheme_registered = false;
  if (!scheme_registered) {
    register_asset_scheme(context, *config.assets);
    scheme_registered = true;
  }

  GObjectPtr<WebKitUserContentManager> content_manager(new_bridge_content_manager(*session.commands));
  auto* web_view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "network-session",
                                                private_network_session(), "user-content-manager",
                                                content_manager.get(), nullptr));
  restrict_navigation(web_view);
  answer_file_choosers_with_folders(web_view, *session.folder_picker);
  g_signal_connect(web_view, "load-changed", G_CALLBACK(on_load_changed), &session);

  GtkWindow* window = new_window_from_record(application, config.main_window, GTK_WIDGET(web_view));
  attach_application_menu(session.menu, GTK_APPLICATION_WINDOW(window), web_view);
  const std::string page = std::string(app_origin) + std::string(config.main_window.initial_page);
  auto view = std::make_shared<GObjectPtr<WebKitWebView>>(WEBKIT_WEB_VIEW(g_object_ref(web_view)));
  session.load_filter->apply_then(content_manager.get(),
                                  [view, page] { webkit_web_view_load_uri(view->get(), page.c_str()); });
  if (config.main_window.visible) gtk_window_present(window);
}

}  // namespace

GtkShell::GtkShell() : folder_picker_(native_folder_picker()) {}

Result<void> GtkShell::run(const ShellConfig& config) {
  if (config.assets == nullptr) return Error{"the shell was given no assets"};
  const AppHandle handle{
      .product_name = config.identity.product_name,
      .package_version = config.identity.version,
      .packaging = config.packaging,
      .default_window_icon_png = config.default_window_icon_png,
  };

  Session session;
  session.config = &config;
  session.commands = &command_handler_;
  session.folder_picker = &folder_picker_;
  session.page_loaded = &page_loaded_;
  if (menu_builder_) {
    auto menu = menu_builder_(handle);
    if (!menu) return menu.error();
    session.menu.menu = std::move(menu).value();
  }
  session.menu.on_item_chosen = [this, &handle](const std::string& id) {
    if (menu_event_listener_) menu_event_listener_(handle, MenuEvent{id});
  };

  const std::string application_id(config.identity.application_id);
  // Each start is its own instance: nothing is shared with, or handed to, an
  // instance that is already running.
  GObjectPtr<GtkApplication> application(
      gtk_application_new(application_id.c_str(), G_APPLICATION_NON_UNIQUE));
  g_signal_connect(application.get(), "startup", G_CALLBACK(on_startup), &session);
  g_signal_connect(application.get(), "activate", G_CALLBACK(on_activate), &session);
  // Compiled while GTK starts; the page loads once it is ready.
  LoadFilter load_filter([&session, app = application.get()](const std::string& failure) {
    session.failure = Error{failure};
    g_application_quit(G_APPLICATION(app));
  });
  session.load_filter = &load_filter;
  const int status = g_application_run(G_APPLICATION(application.get()), 0, nullptr);
  if (session.failure) return *session.failure;
  if (status != 0) return Error{"the application ended with status " + std::to_string(status)};
  return {};
}

}  // namespace quorvane::gtk

namespace quorvane::shell {

std::unique_ptr<Shell> make_platform_shell() { return std::make_unique<gtk::GtkShell>(); }

}  // namespace quorvane::shell
