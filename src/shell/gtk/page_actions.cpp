// The menu entries that act on the page: "Open Folder…", "Export History as
// CSV…" and "Print…". Each has an application action of its own, enabled
// while the page's state allows it (the page reports its state through the
// bridge script). The page's own actions are reached through the bridge
// script's object; the saving and printing are the shell's.

#include "shell/gtk/page_actions.hpp"

#include <exception>
#include <memory>
#include <string>

#include "shell/gtk/file_writing.hpp"
#include "shell/gtk/glib_ptr.hpp"

namespace quorvane::gtk {
namespace {

// Runs a statement in the page, leaving its result aside.
void run_in_page(WebKitWebView* web_view, const char* script) {
  webkit_web_view_evaluate_javascript(web_view, script, -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

std::string string_member(JSCValue* object, const char* name) {
  GObjectPtr<JSCValue> member(jsc_value_object_get_property(object, name));
  if (!member || !jsc_value_is_string(member.get())) return {};
  const GCharPtr text(jsc_value_to_string(member.get()));
  return text ? text.get() : "";
}

void open_folder(ApplicationMenu& menu) {
  // What the page's "Open folder" button does; the page opens the folder
  // dialog through its folder input as for a click on the button.
  if (menu.web_view != nullptr) run_in_page(menu.web_view, "window.__QUORVANE_INTERNALS__?.openFolder?.()");
}

// Saves the history the page handed over where the user chooses.
void save_history(ApplicationMenu& menu, const std::string& name, std::string text) {
  if (menu.save_picker == nullptr || !*menu.save_picker) return;
  (*menu.save_picker)(menu.main_window, name, [&menu, text = std::move(text)](std::optional<std::filesystem::path> path) {
    if (!path) return;
    if (auto written = write_file_whole(*path, text); !written) {
      show_failure(menu.main_window, "The history could not be saved.", written.error().description);
    }
  });
}

void export_history(ApplicationMenu& menu) {
  if (menu.web_view == nullptr) return;
  webkit_web_view_evaluate_javascript(
      menu.web_view, "window.__QUORVANE_INTERNALS__?.historyFile?.() ?? null", -1, nullptr, nullptr, nullptr,
      +[](GObject* source, GAsyncResult* result, gpointer data) {
        auto& menu = *static_cast<ApplicationMenu*>(data);
        GErrorPtr error;
        GObjectPtr<JSCValue> file(webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, out(error)));
        // No dashboard on show any more: nothing to save.
        if (!file || !jsc_value_is_object(file.get())) return;
        try {
          save_history(menu, string_member(file.get(), "name"), string_member(file.get(), "text"));
        } catch (const std::exception& failure) {
          show_failure(menu.main_window, "The history could not be saved.", failure.what());
        }
      },
      &menu);
}

void print_page(ApplicationMenu& menu) {
  if (menu.web_view == nullptr || menu.print_runner == nullptr || !*menu.print_runner) return;
  // The page paints its charts for paper first; printing starts once it has.
  webkit_web_view_call_async_javascript_function(
      menu.web_view, "await window.__QUORVANE_INTERNALS__?.preparePrint?.(true);", -1, nullptr, nullptr, nullptr,
      nullptr,
      +[](GObject* source, GAsyncResult* result, gpointer data) {
        auto& menu = *static_cast<ApplicationMenu*>(data);
        auto* web_view = WEBKIT_WEB_VIEW(source);
        GErrorPtr error;
        GObjectPtr<JSCValue> ignored(webkit_web_view_call_async_javascript_function_finish(web_view, result, out(error)));
        GObjectPtr<WebKitPrintOperation> operation(webkit_print_operation_new(web_view));
        // The operation's reference is handed over below, and let go here
        // once printing has finished, or at once when it never started.
        const auto back_to_screen = +[](WebKitPrintOperation* done, gpointer data) {
          const GObjectPtr<WebKitPrintOperation> finished(done);
          const auto& menu = *static_cast<ApplicationMenu*>(data);
          if (menu.web_view != nullptr) {
            run_in_page(menu.web_view, "window.__QUORVANE_INTERNALS__?.preparePrint?.(false)");
          }
        };
        g_signal_connect(operation.get(), "finished", G_CALLBACK(back_to_screen), &menu);
        g_signal_connect(operation.get(), "failed", G_CALLBACK(+[](WebKitPrintOperation* failed, GError* why, gpointer data) {
          show_failure(static_cast<ApplicationMenu*>(data)->main_window, "The page could not be printed.",
                       why != nullptr ? why->message : "The printer reported an error.");
          (void)failed;
        }), &menu);
        bool started = false;
        try {
          started = (*menu.print_runner)(operation.get(), menu.main_window);
        } catch (const std::exception& failure) {
          show_failure(menu.main_window, "The page could not be printed.", failure.what());
        }
        WebKitPrintOperation* handed_over = operation.release();
        if (!started) back_to_screen(handed_over, &menu);
      },
      &menu);
}

struct PageActionSpec {
  PageAction action;
  const char* name;
  void (*perform)(ApplicationMenu& menu);
};

constexpr PageActionSpec page_actions[] = {
    {PageAction::OpenFolder, "open-folder", open_folder},
    {PageAction::ExportHistoryCsv, "export-history-csv", export_history},
    {PageAction::Print, "print", print_page},
};

struct BoundPageAction {
  ApplicationMenu* menu;
  void (*perform)(ApplicationMenu& menu);
};

// A GLib callback: nothing may be thrown out of it.
void on_page_action(GSimpleAction* action, GVariant*, gpointer data) {
  const auto& bound = *static_cast<const BoundPageAction*>(data);
  try {
    bound.perform(*bound.menu);
  } catch (const std::exception& error) {
    g_warning("menu action %s failed: %s", g_action_get_name(G_ACTION(action)), error.what());
  } catch (...) {
    g_warning("menu action %s failed", g_action_get_name(G_ACTION(action)));
  }
}

}  // namespace

const char* page_action_name(PageAction action) {
  for (const auto& spec : page_actions) {
    if (spec.action == action) return spec.name;
  }
  return "";
}

void install_page_actions(GtkApplication* application, ApplicationMenu& menu) {
  for (const auto& spec : page_actions) {
    GObjectPtr<GSimpleAction> action(g_simple_action_new(spec.name, nullptr));
    // Nothing is allowed until the page has said what it shows.
    g_simple_action_set_enabled(action.get(), FALSE);
    g_signal_connect_data(action.get(), "activate", G_CALLBACK(on_page_action), new BoundPageAction{&menu, spec.perform},
                          [](gpointer bound, GClosure*) { delete static_cast<BoundPageAction*>(bound); }, GConnectFlags{});
    g_action_map_add_action(G_ACTION_MAP(application), G_ACTION(action.get()));
  }
}

void follow_page_state(ApplicationMenu& menu, const PageState& state) {
  menu.page_state = state;
  if (menu.application == nullptr) return;
  for (const PageEntry& entry : menu.page_entries_shown) {
    GAction* action = g_action_map_lookup_action(G_ACTION_MAP(menu.application), page_action_name(entry.action));
    if (action != nullptr) g_simple_action_set_enabled(G_SIMPLE_ACTION(action), allows(state, entry.enabled_when));
  }
}

}  // namespace quorvane::gtk
