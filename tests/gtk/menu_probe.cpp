// Runs the real GTK shell with the product's hooks under a display (Xvfb in the
// test run) and checks the application menu. One scenario per process:
//
//   menu_probe menu-bar|about|about-keys|editing|quit|close-window
//
// Every entry is reached the way a click reaches it: through the action and
// target that the installed menu bar gives its label. Exits 0 when every check
// passed; otherwise prints what failed and exits 1.

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/assets.hpp"
#include "app/product.hpp"
#include "shell/startup.hpp"
#include "shell/shell.hpp"
#include "page_script.hpp"
#include "scenario_argument.hpp"
#include "shell/gtk/glib_ptr.hpp"
#include "shell/gtk/gtk_shell.hpp"

namespace {

using nlohmann::json;
namespace glib = quorvane::gtk;
using quorvane::testing::run_until;

// Keeps the main loop running for a fixed time, so that pending redraws, signals and page work can
// happen. For example, settle(0.3) sets the deadline 300000 microseconds past now, because
// G_USEC_PER_SEC is one million.
void settle(double seconds) {
  const gint64 until = g_get_monotonic_time() + static_cast<gint64>(seconds * G_USEC_PER_SEC);
  // The limit handed to run_until is one second longer than the wait, so the deadline in the
  // predicate is what ends the wait.
  run_until([&] { return g_get_monotonic_time() > until; }, seconds + 1);
}

// Runs a script in the page and returns its value as JSON.
json evaluate(WebKitWebView* web_view, const std::string& script) {
  // Stays empty until the page answers; the script runs asynchronously, so the main loop must keep
  // running for the callback to fire.
  std::optional<json> outcome;
  quorvane::testing::call_page_script(web_view, "return " + script + ";",
                                      [&outcome](const json& value, const std::string& failure) {
                                        // A script failure becomes the object {"script error":
                                        // failure}. Comparisons against an expected value then
                                        // fail, and the dumped value shows why.
                                        outcome = failure.empty() ? value : json{{"script error", failure}};
                                      });
  run_until([&] { return outcome.has_value(); });
  // Gives a null JSON value if the wait ended before any answer came.
  return outcome.value_or(json());
}

// Reads the clipboard's text by running the main loop until the asynchronous read finishes.
// Returns nullopt when the read fails or the clipboard holds no text.
std::optional<std::string> clipboard_text(GdkClipboard* clipboard) {
  struct Read {
    bool done = false;
    std::optional<std::string> text;
  } read;
  gdk_clipboard_read_text_async(
      clipboard, nullptr,
      +[](GObject* source, GAsyncResult* result, gpointer data) {
        auto& out = *static_cast<Read*>(data);
        // The text is owned and freed by GCharPtr; it is null when reading failed.
        if (const glib::GCharPtr text{gdk_clipboard_read_text_finish(GDK_CLIPBOARD(source), result, nullptr)}) {
          out.text = text.get();
        }
        // Set on failure as well as on success, so the wait ends either way.
        out.done = true;
      },
      &read);
  run_until([&] { return read.done; });
  return read.text;
}

// The default application, which GTK sets once the shell's application is running.
GtkApplication* application() { return GTK_APPLICATION(g_application_get_default()); }

// Reads a string-typed attribute of one menu item. Returns nullopt when the item lacks the
// attribute or it is not of type "s".
std::optional<std::string> string_attribute(GMenuModel* model, int index, const char* name) {
  glib::GCharPtr value;
  // Through varargs, the slot goes as the plain `char**` GLib fills in.
  if (!g_menu_model_get_item_attribute(model, index, name, "s", static_cast<char**>(glib::out(value)))) return std::nullopt;
  // Copies the text before `value` frees it at the end of the scope.
  return std::string(value.get());
}

// What an item of the menu bar does: its action and target.
struct Activation {
  // The remaining name is what g_action_group_activate_action expects on the application itself.
  std::string action;  // without the "app." scope
  // A new reference from g_menu_model_get_item_attribute_value, or null when the item has no
  // target, that is, when its action takes no parameter.
  GVariant* target = nullptr;
};

// Writes the menu bar as text, one line per item: label, action and accelerator;
// "---" between sections. Remembers each item's activation by label.
void describe(GMenuModel* model, int depth, std::ostream& out, std::map<std::string, Activation>& activations) {
  // Two spaces per level of nesting: top-level submenus at depth 0, their items at depth 1.
  const std::string indent(static_cast<std::size_t>(depth) * 2, ' ');
  for (int index = 0; index < g_menu_model_get_n_items(model); ++index) {
    const std::string label = string_attribute(model, index, G_MENU_ATTRIBUTE_LABEL).value_or("(no label)");
    // A submenu prints its label in brackets and its items one level deeper.
    if (const glib::GObjectPtr<GMenuModel> submenu{g_menu_model_get_item_link(model, index, G_MENU_LINK_SUBMENU)}) {
      out << indent << "[" << label << "]\n";
      describe(submenu.get(), depth + 1, out, activations);
      continue;
    }
    // A section keeps the current depth. "---" goes only before a section that is not the first
    // item, so the Quorvane menu's three sections print two separators and none before About.
    if (const glib::GObjectPtr<GMenuModel> section{g_menu_model_get_item_link(model, index, G_MENU_LINK_SECTION)}) {
      if (index > 0) out << indent << "---\n";
      describe(section.get(), depth, out, activations);
      continue;
    }
    // An item without an action is still recorded, under the name "(no action)".
    const std::string action = string_attribute(model, index, G_MENU_ATTRIBUTE_ACTION).value_or("(no action)");
    out << indent << label << " -> " << action;
    // The accelerator is optional and follows the action after one space.
    if (const auto accel = string_attribute(model, index, "accel")) out << ' ' << *accel;
    out << '\n';
    GVariant* target = g_menu_model_get_item_attribute_value(model, index, G_MENU_ATTRIBUTE_TARGET, nullptr);
    // Labels are the map keys, so a repeated label keeps its last item. "Close Window" appears
    // under File and under Window; both name app.close-window. The rfind(…, 0) == 0 test is a
    // starts-with check, so "app.quit" becomes "quit".
    activations[label] = {action.rfind("app.", 0) == 0 ? action.substr(4) : action, target};
  }
}

// Rebuilds from the application's current menu bar on each call. When `text` is given, it receives
// the description written by describe.
std::map<std::string, Activation> menu_activations(std::string* text = nullptr) {
  std::map<std::string, Activation> activations;
  std::ostringstream out;
  // Without a menu bar, the map and the text both stay empty.
  if (GMenuModel* bar = gtk_application_get_menubar(application())) describe(bar, 0, out, activations);
  if (text != nullptr) *text = out.str();
  return activations;
}

// Chooses the entry with this label, as a click on it would.
bool choose(const std::string& label) {
  // Reads the installed menu anew, so the entry is found the way the bar currently offers it.
  auto activations = menu_activations();
  const auto found = activations.find(label);
  if (found == activations.end()) return false;
  // Activates the item's own action with its own target, as a click on the item does.
  g_action_group_activate_action(G_ACTION_GROUP(application()), found->second.action.c_str(), found->second.target);
  return true;
}

// Collects every failed check's message instead of stopping at the first, so one run reports all
// of them.
class Checks {
 public:
  void expect(bool holds, const std::string& what) {
    if (!holds) failures.push_back(what);
  }
  std::vector<std::string> failures;
};

const char* const expected_menu_bar =
    "[Quorvane]\n"
    "  About Quorvane -> app.about\n"
    "  ---\n"
    "  Hide Quorvane -> app.hide <Control>h\n"
    "  ---\n"
    "  Quit Quorvane -> app.quit <Control>q\n"
    "[File]\n"
    "  Open Folder\u2026 -> app.open-folder <Control>o\n"
    "  Export History as CSV\u2026 -> app.export-history-csv\n"
    "  Print\u2026 -> app.print <Control>p\n"
    "  ---\n"
    "  Close Window -> app.close-window <Control>w\n"
    "[Edit]\n"
    "  Undo -> app.undo <Control>z\n"
    "  Redo -> app.redo <Shift><Control>z\n"
    "  ---\n"
    "  Cut -> app.cut <Control>x\n"
    "  Copy -> app.copy <Control>c\n"
    "  Paste -> app.paste <Control>v\n"
    "  Select All -> app.select-all <Control>a\n"
    "[View]\n"
    "  Toggle Full Screen -> app.toggle-fullscreen F11\n"
    "  ---\n"
    "  Actual Size -> app.zoom-actual-size <Control>0\n"
    "  Zoom In -> app.zoom-in <Control>plus\n"
    "  Zoom Out -> app.zoom-out <Control>minus\n"
    "[Window]\n"
    "  Minimize -> app.minimize <Control>m\n"
    "  Zoom -> app.zoom\n"
    "  ---\n"
    "  Close Window -> app.close-window <Control>w\n";

// Searches the widget tree depth-first for a GtkPopoverMenuBar: the bar that is actually shown,
// not just the model.
bool has_menu_bar_widget(GtkWidget* widget) {
  if (GTK_IS_POPOVER_MENU_BAR(widget)) return true;
  for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child)) {
    if (has_menu_bar_widget(child)) return true;
  }
  return false;
}

void check_menu_bar(Checks& checks, GtkWindow* window) {
  std::string shown;
  const auto activations = menu_activations(&shown);
  // On a mismatch, the message carries the whole text that was found.
  checks.expect(shown == expected_menu_bar, "the menu bar reads\n" + shown);
  // Needs both the window's show-menubar flag and a real bar widget inside it.
  checks.expect(gtk_application_window_get_show_menubar(GTK_APPLICATION_WINDOW(window)) &&
                    has_menu_bar_widget(GTK_WIDGET(window)),
                "the main window shows no menu bar");
  // The keys work without opening the menu: they are the application's accelerators.
  // The page reports what it allows as it starts, just after its first command.
  run_until([] { return g_action_group_get_action_enabled(G_ACTION_GROUP(application()), "open-folder"); }, 20);
  // Export and Print wait for a dashboard; every other entry can be chosen.
  const std::set<std::string> need_a_dashboard{"Export History as CSV\u2026", "Print\u2026"};
  // Walks the map, so each label is checked once; the two Close Window items count as one.
  for (const auto& [label, activation] : activations) {
    const bool waits = need_a_dashboard.contains(label);
    // The `!= waits` test turns the rule around for the two dashboard entries. Copy (waits false)
    // must be enabled; Print… (waits true) passes only when its action exists and is disabled.
    checks.expect(g_action_group_has_action(G_ACTION_GROUP(application()), activation.action.c_str()) &&
                      g_action_group_get_action_enabled(G_ACTION_GROUP(application()), activation.action.c_str()) != waits,
                  label + (waits ? " is enabled without a dashboard" : " has no enabled action"));
  }
  // Each action must have exactly this one accelerator and no other.
  const std::vector<std::pair<std::string, std::string>> accelerators{
      {"app.hide", "<Control>h"},    {"app.quit", "<Control>q"},       {"app.close-window", "<Control>w"},
      {"app.undo", "<Control>z"},    {"app.redo", "<Shift><Control>z"}, {"app.cut", "<Control>x"},
      {"app.copy", "<Control>c"},    {"app.paste", "<Control>v"},       {"app.select-all", "<Control>a"},
      {"app.toggle-fullscreen", "F11"}, {"app.minimize", "<Control>m"},
      {"app.open-folder", "<Control>o"}, {"app.print", "<Control>p"}};
  for (const auto& [action, accelerator] : accelerators) {
    const glib::GStrvPtr held(gtk_application_get_accels_for_action(application(), action.c_str()));
    char** accels = held.get();
    // The list must have exactly one entry, and it must equal the expected string; a second
    // binding fails the check.
    const bool matches = accels != nullptr && accels[0] != nullptr && accelerator == accels[0] && accels[1] == nullptr;
    checks.expect(matches, action + " is not bound to " + accelerator + " alone");
  }
  // The page's zoom also answers the keypad, and Ctrl+= for Ctrl++.
  const std::vector<std::pair<std::string, std::vector<std::string>>> zoom_keys{
      {"app.zoom-actual-size", {"<Control>0", "<Control>KP_0"}},
      {"app.zoom-in", {"<Control>plus", "<Control>equal", "<Control>KP_Add"}},
      {"app.zoom-out", {"<Control>minus", "<Control>KP_Subtract"}}};
  for (const auto& [action, expected] : zoom_keys) {
    const glib::GStrvPtr accels(gtk_application_get_accels_for_action(application(), action.c_str()));
    std::vector<std::string> bound;
    // The `accels &&` guard covers a null result. The comparison is exact and in order, so the
    // same keys in another order fail.
    for (char** accel = accels.get(); accels && *accel != nullptr; ++accel) bound.emplace_back(*accel);
    checks.expect(bound == expected, action + " is not bound to its zoom keys");
  }
  // These entries must have no key: a null list or an empty one both pass.
  for (const char* action : {"app.about", "app.zoom", "app.export-history-csv"}) {
    const glib::GStrvPtr accels(gtk_application_get_accels_for_action(application(), action));
    checks.expect(!accels || accels.get()[0] == nullptr, std::string(action) + " has a key");
  }
}

// Finds the first visible About dialog among all toplevel windows. Returns nullptr when there is
// none, which is how the checks see that a dialog has closed.
GtkAboutDialog* open_about_dialog() {
  GListModel* toplevels = gtk_window_get_toplevels();
  for (guint index = 0; index < g_list_model_get_n_items(toplevels); ++index) {
    // g_list_model_get_item returns a new reference, which GObjectPtr drops at the end of each
    // pass.
    const glib::GObjectPtr<GtkWindow> window(static_cast<GtkWindow*>(g_list_model_get_item(toplevels, index)));
    // The list keeps the window once this reference goes.
    if (GTK_IS_ABOUT_DIALOG(window.get()) && gtk_widget_get_visible(GTK_WIDGET(window.get()))) {
      return GTK_ABOUT_DIALOG(window.get());
    }
  }
  return nullptr;
}

// Counts hidden About dialogs too, so a second dialog is caught even if it never shows.
int about_dialog_count() {
  int count = 0;
  GListModel* toplevels = gtk_window_get_toplevels();
  for (guint index = 0; index < g_list_model_get_n_items(toplevels); ++index) {
    const glib::GObjectPtr window(g_list_model_get_item(toplevels, index));
    if (GTK_IS_ABOUT_DIALOG(window.get())) ++count;
  }
  return count;
}


// True when any label in the tree has a text selection.
bool any_label_selected(GtkWidget* widget) {
  if (GTK_IS_LABEL(widget) && gtk_label_get_selection_bounds(GTK_LABEL(widget), nullptr, nullptr)) return true;
  for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child)) {
    if (any_label_selected(child)) return true;
  }
  return false;
}

// Presses a key in `window` the way GTK would on a key event: the first
// shortcut of the window's own controllers whose trigger is `key` runs.
// Says whether there was one.
bool press_key(GtkWindow* window, const std::string& key) {
  // The observed list of controllers is a new object that this pointer owns.
  const glib::GObjectPtr<GListModel> controllers(gtk_widget_observe_controllers(GTK_WIDGET(window)));
  bool pressed = false;
  for (guint index = 0; !pressed && index < g_list_model_get_n_items(controllers.get()); ++index) {
    const glib::GObjectPtr<GObject> controller(static_cast<GObject*>(g_list_model_get_item(controllers.get(), index)));
    // Only shortcut controllers matter here; a GtkShortcutController is itself a list model of its
    // shortcuts.
    if (!GTK_IS_SHORTCUT_CONTROLLER(controller.get())) continue;
    auto* shortcuts = G_LIST_MODEL(controller.get());
    for (guint at = 0; !pressed && at < g_list_model_get_n_items(shortcuts); ++at) {
      const glib::GObjectPtr<GtkShortcut> shortcut(static_cast<GtkShortcut*>(g_list_model_get_item(shortcuts, at)));
      // The trigger's text has the same form as `key`, for example "<Control>w".
      const glib::GCharPtr trigger(gtk_shortcut_trigger_to_string(gtk_shortcut_get_trigger(shortcut.get())));
      if (key == trigger.get()) {
        // `pressed` is true only when the action reports that it ran; otherwise the search goes on
        // to any later shortcut with the same trigger.
        pressed = gtk_shortcut_action_activate(gtk_shortcut_get_action(shortcut.get()), GTK_SHORTCUT_ACTION_EXCLUSIVE,
                                               GTK_WIDGET(window), nullptr);
      }
    }
  }
  return pressed;
}

// The application's keys while the About dialog has the focus: Close Window
// closes the dialog, Quit ends the application.
void check_about_keys(Checks& checks) {
  checks.expect(choose("About Quorvane"), "no About Quorvane entry");
  GtkAboutDialog* dialog = nullptr;
  run_until([&] { return (dialog = open_about_dialog()) != nullptr; });
  // `expect` returns void, so this records the failure and ends the scenario at once.
  if (dialog == nullptr) return checks.expect(false, "no About dialog opened");
  checks.expect(press_key(GTK_WINDOW(dialog), "<Control>w"), "Ctrl+W does nothing in the About dialog");
  // Closing is seen as no visible About dialog left among the toplevels.
  checks.expect(run_until([] { return open_about_dialog() == nullptr; }), "Ctrl+W left the About dialog open");
  checks.expect(choose("About Quorvane"), "no About Quorvane entry the second time");
  run_until([&] { return (dialog = open_about_dialog()) != nullptr; });
  if (dialog == nullptr) return checks.expect(false, "no About dialog opened the second time");
  // Ctrl+Q should end the application. main does not quit for this scenario, so only the key can
  // end the run, and otherwise the watchdog fails it.
  checks.expect(press_key(GTK_WINDOW(dialog), "<Control>q"), "Ctrl+Q does nothing in the About dialog");
}

void check_about(Checks& checks, GtkWindow* window, WebKitWebView* web_view) {
  checks.expect(choose("About Quorvane"), "no About Quorvane entry");
  GtkAboutDialog* dialog = nullptr;
  run_until([&] { return (dialog = open_about_dialog()) != nullptr; });
  if (dialog == nullptr) return checks.expect(false, "no About dialog opened");

  // Turns null strings into "(none)" for the comparisons and the messages.
  const auto text = [](const char* value) { return std::string(value != nullptr ? value : "(none)"); };
  checks.expect(text(gtk_about_dialog_get_program_name(dialog)) == "Quorvane",
                "name is " + text(gtk_about_dialog_get_program_name(dialog)));
  checks.expect(text(gtk_about_dialog_get_version(dialog)) == "0.1.0",
                "version is " + text(gtk_about_dialog_get_version(dialog)));
  checks.expect(gtk_about_dialog_get_copyright(dialog) == nullptr,
                "shows a copyright line: " + text(gtk_about_dialog_get_copyright(dialog)));
  checks.expect(gtk_about_dialog_get_comments(dialog) == nullptr, "shows comments");
  checks.expect(gtk_about_dialog_get_website(dialog) == nullptr, "shows a website");
  checks.expect(gtk_about_dialog_get_license(dialog) == nullptr &&
                    gtk_about_dialog_get_license_type(dialog) == GTK_LICENSE_UNKNOWN,
                "shows a license");
  checks.expect(gtk_about_dialog_get_system_information(dialog) == nullptr, "shows system information");
  // Each credits list passes when it is null or empty.
  for (const char* const* people : {gtk_about_dialog_get_authors(dialog), gtk_about_dialog_get_documenters(dialog),
                                    gtk_about_dialog_get_artists(dialog)}) {
    checks.expect(people == nullptr || people[0] == nullptr, "shows credits");
  }
  checks.expect(gtk_about_dialog_get_translator_credits(dialog) == nullptr, "shows translator credits");

  // The logo is the application's icon, drawn from a member of its icon set
  // at least as large as the logo is shown (128 pixels), and the 64-pixel
  // member is the default window icon, pixel for pixel.
  const auto text_of = [](const char* value) { return std::string(value != nullptr ? value : "(none)"); };
  checks.expect(text_of(gtk_about_dialog_get_logo_icon_name(dialog)) == "org.quorvane.Quorvane",
                "the logo is " + text_of(gtk_about_dialog_get_logo_icon_name(dialog)));
  GtkIconTheme* theme = gtk_icon_theme_get_for_display(gtk_widget_get_display(GTK_WIDGET(dialog)));
  // A 128-pixel logo at scale 2 covers 256 device pixels, so the 256x256 member must be the one
  // chosen.
  const glib::GObjectPtr<GtkIconPaintable> sharp(gtk_icon_theme_lookup_icon(theme, "org.quorvane.Quorvane", nullptr, 128, 2,
                                                                     GTK_TEXT_DIR_NONE, GtkIconLookupFlags{}));
  const glib::GObjectPtr<GFile> sharp_file(gtk_icon_paintable_get_file(sharp.get()));
  // Stays null when the icon has no file behind it, which fails the check below.
  const glib::GCharPtr sharp_uri(sharp_file ? g_file_get_uri(sharp_file.get()) : nullptr);
  checks.expect(sharp_uri && std::strstr(sharp_uri.get(), "/256x256/") != nullptr,
                "the logo at 128 pixels and scale 2 is drawn from " + text_of(sharp_uri.get()));
  const glib::GObjectPtr<GtkIconPaintable> small(gtk_icon_theme_lookup_icon(theme, "org.quorvane.Quorvane", nullptr, 64, 1,
                                                                     GTK_TEXT_DIR_NONE, GtkIconLookupFlags{}));
  const glib::GObjectPtr<GFile> small_file(gtk_icon_paintable_get_file(small.get()));
  const glib::GCharPtr small_uri(small_file ? g_file_get_uri(small_file.get()) : nullptr);
  const glib::GBytesPtr small_bytes(small_uri ? g_resources_lookup_data(small_uri.get() + std::strlen("resource://"),
                                                                  G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr)
                                        : nullptr);
  // The 64-pixel member must match the default window icon byte for byte, in both size and
  // content.
  const auto icon_png = quorvane::default_window_icon_png();
  checks.expect(small_bytes && g_bytes_get_size(small_bytes.get()) == icon_png.size() &&
                    std::memcmp(g_bytes_get_data(small_bytes.get(), nullptr), icon_png.data(), icon_png.size()) == 0,
                "the 64-pixel member is not the default window icon");

  // The name does not open selected.
  settle(0.3);
  // Checked after a short settle, so that a selection made while the dialog maps has time to
  // appear.
  checks.expect(!any_label_selected(GTK_WIDGET(dialog)), "a label of the dialog opened with its text selected");

  // Over the main window, but not one of the application's windows, so that
  // closing the main window still ends the application.
  checks.expect(gtk_window_get_transient_for(GTK_WINDOW(dialog)) == window, "not transient for the main window");
  // With no application set, the dialog does not count among the application's windows.
  checks.expect(gtk_window_get_application(GTK_WINDOW(dialog)) == nullptr, "the dialog keeps the application alive");

  checks.expect(choose("About Quorvane"), "no About Quorvane entry the second time");
  // The wait gives a second dialog, if one were made, time to appear.
  settle(0.5);
  checks.expect(about_dialog_count() == 1, "choosing About again opened another dialog");
  // Opening About must not have navigated the page away from the app's entry page.
  checks.expect(std::string(webkit_web_view_get_uri(web_view)) == "quorvane://app/index.html",
                "the page became " + std::string(webkit_web_view_get_uri(web_view)));
}

// A text area of the test's own, to paste into and undo in.
constexpr const char* add_text_area =
    "(() => { const area = document.createElement('textarea'); area.id = 'menu-probe';"
    " document.body.append(area); area.focus(); return document.activeElement === area; })()";

// Drives Copy, Paste, Undo, Redo, Select All and Cut through the menu, then checks the page and
// the clipboard after each step.
void check_editing(Checks& checks, WebKitWebView* web_view, const std::vector<std::string>& commands) {
  // The entry module's own first command has arrived before any check runs;
  // it is not one a menu entry sent.
  const std::size_t commands_before = commands.size();
  // The clipboard of the web view's display, which the page's Copy and Cut write to.
  GdkClipboard* clipboard = gtk_widget_get_clipboard(GTK_WIDGET(web_view));
  // Polls the clipboard, reading it afresh on each pass, until it holds `expected` or the wait
  // gives up.
  const auto clipboard_becomes = [&](const std::string& expected) {
    return run_until([&] { return clipboard_text(clipboard) == expected; });
  };

  // Seeds a known value, so that a clipboard already holding the status text cannot make Copy look
  // as if it worked.
  gdk_clipboard_set_text(clipboard, "before copying");
  // Selects the contents of the #status element and returns the selected text, which Copy should
  // then place on the clipboard.
  const json selected = evaluate(web_view,
                                 "(() => { const range = document.createRange();"
                                 " range.selectNodeContents(document.getElementById('status'));"
                                 " getSelection().removeAllRanges(); getSelection().addRange(range);"
                                 " return getSelection().toString(); })()");
  checks.expect(selected.is_string() && !selected.get<std::string>().empty(), "nothing selected: " + selected.dump());
  // Empty when nothing was selected, so the checks that follow fail as well.
  const std::string status = selected.is_string() ? selected.get<std::string>() : "";
  checks.expect(choose("Copy"), "no Copy entry");
  checks.expect(clipboard_becomes(status), "Copy did not put the selection on the clipboard: " +
                                               clipboard_text(clipboard).value_or("(nothing)"));

  // The area must hold the focus, or the Paste, Undo and Redo below act elsewhere.
  checks.expect(evaluate(web_view, add_text_area) == json(true), "the text area did not take the focus");
  const auto area_value = [&] { return evaluate(web_view, "document.getElementById('menu-probe').value"); };
  // Compares as JSON, so a null from a failed script never equals a string.
  const auto area_becomes = [&](const std::string& expected) {
    return run_until([&] { return area_value() == json(expected); });
  };
  // Paste should bring back the copied text; Undo should empty the area; Redo should restore the
  // text.
  checks.expect(choose("Paste"), "no Paste entry");
  checks.expect(area_becomes(status), "Paste gave " + area_value().dump());
  checks.expect(choose("Undo"), "no Undo entry");
  checks.expect(area_becomes(""), "Undo left " + area_value().dump());
  checks.expect(choose("Redo"), "no Redo entry");
  checks.expect(area_becomes(status), "Redo gave " + area_value().dump());

  // Seeded again, so the clipboard cannot still hold Copy's text; only Cut can put the status text
  // back.
  gdk_clipboard_set_text(clipboard, "before cutting");
  checks.expect(choose("Select All"), "no Select All entry");
  // Select All must cover the whole value: selectionStart 0 and selectionEnd equal to the value's
  // length.
  const auto selection_becomes_all = [&] {
    return run_until([&] {
      return evaluate(web_view,
                      "(() => { const area = document.getElementById('menu-probe');"
                      " return area.selectionStart === 0 && area.selectionEnd === area.value.length; })()") ==
             json(true);
    });
  };
  checks.expect(selection_becomes_all(), "Select All did not select the text area's text");
  checks.expect(choose("Cut"), "no Cut entry");
  checks.expect(area_becomes(""), "Cut left " + area_value().dump());
  checks.expect(clipboard_becomes(status), "Cut did not put the text on the clipboard");

  // Compared with the count taken at the start; any command a menu entry sent would raise it.
  checks.expect(commands.size() == commands_before, "a menu entry sent a command to the host");
}

}  // namespace

// Exit codes: 0 when all checks pass, 1 on any failure, 2 for an unusable argument.
int main(int argc, char** argv) {
  const auto chosen = quorvane::testing::scenario_argument(
      argc, argv, "menu_probe", {"menu-bar", "about", "about-keys", "editing", "quit", "close-window"});
  if (!chosen) return 2;
  const std::string& scenario = *chosen;

  quorvane::gtk::GtkShell shell;
  auto hooks = quorvane::product_hooks();
  // Every command the page sends, so that the menu can be shown to send none.
  std::vector<std::string> commands;
  // Wraps the product's dispatcher: it records the name, then forwards the call unchanged. The
  // original dispatcher is moved into the capture so that it still exists.
  hooks.dispatch_command = [&commands, dispatch = std::move(hooks.dispatch_command)](
                               std::string_view name, const quorvane::ReplySender& reply) {
    commands.emplace_back(name);
    return dispatch(name, reply);
  };

  // State shared with the timeout callback through a plain pointer. It lives in main's frame,
  // which stays alive while run_application runs the loop.
  struct Run {
    std::string scenario;
    const std::vector<std::string>* commands;
    Checks checks;
    bool started = false;
    bool finished = false;
    GtkWindow* window = nullptr;
    WebKitWebView* web_view = nullptr;
  } run{scenario, &commands, {}, false, false, nullptr, nullptr};
  shell.on_page_loaded([&run](GtkWindow* window, WebKitWebView* web_view) {
    // Only the first page load starts the checks; any later load is ignored.
    if (run.started) return;
    run.started = true;
    run.window = window;
    run.web_view = web_view;
    // Let the page's own start-up settle before the menu is used.
    g_timeout_add_once(300, +[](gpointer data) {
      auto& run = *static_cast<Run*>(data);
      // The entry module's first command belongs to the page, not to the menu:
      // wait for it, however long a busy machine takes.
      run_until([&run] { return !run.commands->empty(); }, 20);
      // The argument was checked against the six names, so exactly one branch runs.
      if (run.scenario == "menu-bar") check_menu_bar(run.checks, run.window);
      if (run.scenario == "about") check_about(run.checks, run.window, run.web_view);
      if (run.scenario == "editing") check_editing(run.checks, run.web_view, *run.commands);
      if (run.scenario == "quit") run.checks.expect(choose("Quit Quorvane"), "no Quit Quorvane entry");
      if (run.scenario == "about-keys") check_about_keys(run.checks);
      if (run.scenario == "close-window") run.checks.expect(choose("Close Window"), "no Close Window entry");
      // Set before any quit, so main can tell a finished run from an early end.
      run.finished = true;
      // For quit, close-window and about-keys, the chosen entry or key must end the application by
      // itself; the other scenarios end it here.
      if (run.scenario != "quit" && run.scenario != "close-window" && run.scenario != "about-keys") {
        g_application_quit(g_application_get_default());
      }
    }, &run);
  });
  // A watchdog: an entry that should end the application and does not fails
  // the scenario instead of hanging it.
  g_timeout_add_seconds(
      30,
      +[](gpointer) -> gboolean {
        // Exits at once from within the loop, so failures collected so far are not printed.
        std::cerr << "FAILED: the application did not end\n";
        std::exit(1);
      },
      nullptr);

  // Blocks while the application runs; every check happens inside this call, from the callbacks
  // above.
  const int status = quorvane::run_application(shell, std::move(hooks), std::cerr);
  // Covers an application that ended before the timeout ran the checks.
  if (!run.finished) run.checks.expect(false, "the application ended before the menu was used");
  if (status != 0) run.checks.expect(false, "start-up ended with status " + std::to_string(status));
  // Prints every failure, each tagged with the scenario's name.
  if (!run.checks.failures.empty()) {
    for (const auto& failure : run.checks.failures) std::cerr << "FAILED " << scenario << ": " << failure << '\n';
    return 1;
  }
  std::cout << "passed: " << scenario << '\n';
  return 0;
}
