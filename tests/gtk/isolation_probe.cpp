// Runs the real GTK shell with the product's configuration under a display
// (Xvfb in the test run) and checks that the page reaches nothing outside the
// application. One scenario per process:
//
//   isolation_probe network      every kind of load the page can start toward a
//                                loopback server is blocked; the page goes on working
//   isolation_probe script-urls  javascript: URLs never replace the page
//   isolation_probe folder-dialog
//                                a folder chosen in the real folder dialog fills the
//                                dashboard, then Quit ends the application, and the
//                                home folder holds nothing it did not hold before
//
// Exits 0 when every check passed; otherwise prints what failed and exits 1.

#include <gio/gio.h>
#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <pwd.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/product.hpp"
#include "shell/startup.hpp"
#include "gtk_compat.hpp"
#include "home_tree.hpp"
#include "loopback_server.hpp"
#include "page_script.hpp"
#include "scenario_argument.hpp"
#include "shell/gtk/glib_ptr.hpp"
#include "shell/gtk/gtk_shell.hpp"

namespace {

using nlohmann::json;
using quorvane::gtk::GObjectPtr;
using quorvane::testing::home_tree;
using quorvane::testing::HomeTree;
using quorvane::testing::LoopbackServer;
using quorvane::testing::recent_entries;
using quorvane::testing::run_until;


// Runs `body` (an async function body) in the page and returns its value, or
// {"script error": text}.
json evaluate(WebKitWebView* web_view, const std::string& body, double seconds = 20) {
  std::optional<json> outcome;
  quorvane::testing::call_page_script(web_view, body, [&outcome](const json& value, const std::string& failure) {
    outcome = failure.empty() ? value : json{{"script error", failure}};
  });
  if (!run_until([&] { return outcome.has_value(); }, seconds)) return json{{"script error", "no answer in time"}};
  return *outcome;
}

// Loads the app's page again and waits until it has finished loading.
void reload(WebKitWebView* web_view) {
  bool finished = false;
  const gulong handler = g_signal_connect(web_view, "load-changed",
                                          G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer data) {
                                            if (event == WEBKIT_LOAD_FINISHED) *static_cast<bool*>(data) = true;
                                          }),
                                          &finished);
  webkit_web_view_load_uri(web_view, "quorvane://app/index.html");
  run_until([&] { return finished; }, 10);
  g_signal_handler_disconnect(web_view, handler);
}

// Connects to the server from the probe itself and sends one request line,
// to show that the server does hear what reaches it.
bool knock(const LoopbackServer& server) {
  const std::size_t before = server.arrivals().size();
  const GObjectPtr<GSocketClient> client(g_socket_client_new());
  const GObjectPtr<GSocketConnection> connection(
      g_socket_client_connect_to_host(client.get(), "127.0.0.1", server.port(), nullptr, nullptr));
  bool sent = false;
  if (connection) {
    static constexpr char request[] = "GET /knock HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    sent = g_output_stream_write_all(g_io_stream_get_output_stream(G_IO_STREAM(connection.get())), request,
                                     sizeof request - 1, nullptr, nullptr, nullptr);
    run_until([&] { return server.arrivals().size() > before && !server.arrivals().back().empty(); }, 5);
  }
  return sent;
}

class Checks {
 public:
  void expect(bool holds, const std::string& what) {
    if (!holds) failures_.push_back(what);
  }
  void expect_equal(const json& actual, const json& expected, const std::string& what) {
    if (actual != expected) failures_.push_back(what + ": expected " + expected.dump() + ", got " + actual.dump());
  }
  [[nodiscard]] const std::vector<std::string>& failures() const { return failures_; }

 private:
  std::vector<std::string> failures_;
};

// Each way a page can start a load, as a script that starts it toward the
// server (BASE is replaced with http://127.0.0.1:PORT) and resolves with
// what the page saw once the engine has settled it. The list is shared with
// the web edition's probe, which tries the same loads in three browsers.
struct LoadKind {
  std::string name;
  std::string script;
};

const std::vector<LoadKind>& load_kinds() {
  static const std::vector<LoadKind> kinds = [] {
    std::vector<LoadKind> read;
    std::ifstream file(std::filesystem::path(QUORVANE_SOURCE_DIR) / "tests/gtk/load_kinds.json");
    for (const auto& kind : json::parse(file).at("kinds")) {
      read.push_back({kind.at("name").get<std::string>(), kind.at("script").get<std::string>()});
    }
    return read;
  }();
  return kinds;
}

std::string for_server(std::string script, const LoopbackServer& server) {
  for (const auto& [placeholder, value] : {std::pair<std::string, std::string>{"BASE", "http://" + server.origin()},
                                           std::pair<std::string, std::string>{"HOST", server.origin()}}) {
    for (auto at = script.find(placeholder); at != std::string::npos; at = script.find(placeholder, at + value.size())) {
      script.replace(at, placeholder.size(), value);
    }
  }
  return script;
}

// The page is still the app's, its scripts and assets still work, and its
// bridge still answers.
void expect_page_working(WebKitWebView* web_view, Checks& checks) {
  checks.expect_equal(json(webkit_web_view_get_uri(web_view)), "quorvane://app/index.html", "the page's address");
  checks.expect_equal(
      evaluate(web_view,
               "const sheet = await fetch('./styles.css');"
               "return {status: sheet.status, bridge: await window.__QUORVANE_INTERNALS__.invoke('is_arm64_macos'),"
               " button: document.getElementById('open-folder')?.textContent ?? null,"
               " location: location.href};"),
      json{{"status", 200}, {"bridge", false}, {"button", "Open folder"}, {"location", "quorvane://app/index.html"}},
      "the page goes on working");
}

void check_network(WebKitWebView* web_view, Checks& checks) {
  LoopbackServer server;
  if (server.failure()) return checks.expect(false, "the loopback server could not start: " + *server.failure());
  checks.expect(knock(server) && server.arrivals() == std::vector<std::string>{"GET /knock HTTP/1.1"},
                "the loopback server hears a request sent to it");
  server.forget();

  json outcomes = json::object();
  for (const auto& kind : load_kinds()) {
    outcomes[kind.name] = evaluate(web_view, for_server(kind.script, server));
  }
  // Give anything that slipped through time to arrive.
  const gint64 until = g_get_monotonic_time() + G_USEC_PER_SEC;
  run_until([&] { return g_get_monotonic_time() > until; }, 2);

  std::string arrived;
  for (const auto& line : server.arrivals()) arrived += "\n  " + (line.empty() ? "(a connection, no request)" : line);
  checks.expect(server.arrivals().empty(), "nothing may reach the loopback server, but it got:" + arrived);
  for (const auto& [name, outcome] : outcomes.items()) {
    checks.expect(outcome != "loaded" && !(outcome.is_string() && outcome.get<std::string>().starts_with("loaded")),
                  name + " loaded: " + outcome.dump());
    checks.expect(!outcome.is_object(), name + " could not be tried: " + outcome.dump());
  }
  expect_page_working(web_view, checks);
}

// Each way a page can navigate to a javascript: URL. The URL's script, when
// it runs, marks the page; its result would replace the document.
const std::vector<LoadKind>& script_url_kinds() {
  static const std::vector<LoadKind> kinds = {
      {"location.href", "location.href = URL;"},
      {"location.assign", "location.assign(URL);"},
      {"location.replace", "location.replace(URL);"},
      {"link click", "const a = document.createElement('a'); a.href = URL; document.body.append(a); a.click();"},
      {"link in a new window",
       "const a = document.createElement('a'); a.href = URL; a.target = '_blank'; document.body.append(a); a.click();"},
      {"window.open", "window.open(URL);"},
      {"window.open into the page", "window.open(URL, '_self');"},
      {"form action",
       "const f = document.createElement('form'); f.action = URL; document.body.append(f); f.submit();"},
      {"frame", "const f = document.createElement('iframe'); f.src = URL; document.body.append(f);"},
      {"meta refresh",
       "const m = document.createElement('meta'); m.httpEquiv = 'refresh'; m.content = '0; url=' + URL;"
       " document.head.append(m);"},
  };
  return kinds;
}

void check_script_urls(WebKitWebView* web_view, Checks& checks) {
  for (const auto& kind : script_url_kinds()) {
    const json mark = "ran: " + kind.name;
    const std::string url = json("javascript:top.__probeMark=" + mark.dump() + ";'<p id=\"replaced\">replaced</p>'").dump();
    std::string script = kind.script;
    for (auto at = script.find("URL"); at != std::string::npos; at = script.find("URL", at + url.size())) {
      script.replace(at, 3, url);
    }
    const json started = evaluate(web_view, "window.__probeMark = null; " + script + " return true;");
    checks.expect_equal(started, true, kind.name + " could not be tried");
    const json seen = evaluate(web_view,
                               "await new Promise((r) => setTimeout(r, 400));"
                               "return {mark: window.__probeMark ?? null, replaced: document.getElementById('replaced') !== null,"
                               " button: document.getElementById('open-folder') !== null};");
    const json untouched{{"mark", nullptr}, {"replaced", false}, {"button", true}};
    checks.expect_equal(seen, untouched, kind.name + " must not run its script or replace the page");
    if (seen != untouched) reload(web_view);  // the next kind starts on a fresh page
  }
  expect_page_working(web_view, checks);
}

// The folder the real folder dialog is pointed at.
std::filesystem::path chosen_folder() { return std::filesystem::path(QUORVANE_SOURCE_DIR) / "samples/iphone"; }

// The desktop's list of recently used files as someone who has used other
// applications has it: one entry, from another application.
constexpr const char* recent_list = ".local/share/recently-used.xbel";
constexpr const char* lived_in_recent_list =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<xbel version=\"1.0\" xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\""
    " xmlns:mime=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
    "  <bookmark href=\"file:///srv/notes/plan.txt\" added=\"2026-12-01T10:00:00Z\" modified=\"2026-12-01T10:00:00Z\""
    " visited=\"2026-12-01T10:00:00Z\">\n"
    "    <info><metadata owner=\"http://freedesktop.org\"><mime:mime-type type=\"text/plain\"/>"
    "<bookmark:applications><bookmark:application name=\"Text Editor\" exec=\"&apos;text-editor %u&apos;\""
    " modified=\"2026-12-01T10:00:00Z\" count=\"1\"/></bookmark:applications></metadata></info>\n"
    "  </bookmark>\n"
    "</xbel>\n";

// What others write into the home folder while the application runs,
// whatever the application does, as long as it holds nothing of the session:
// - GTK writes the recently used list back whole when an application that
//   showed a file dialog quits; its entries must stay as they were;
// - GTK keeps its own file-dialog preferences (size, sort order, hidden
//   files) in the desktop's settings database, and makes an empty gtk-4.0
//   folder so that the dialog can watch for bookmarks;
// - the graphics driver (Mesa) caches the compiled shaders of GTK's and the
//   web engine's drawing, shared by every program that draws with OpenGL.
// Returns what is wrong with a change to `path`, if anything.
std::optional<std::string> change_not_ours(const std::string& path, const HomeTree& before, const HomeTree& after) {
  const auto was = before.find(path);
  const std::string old_text = was == before.end() ? "" : was->second;
  const std::string& new_text = after.at(path);
  if (path == recent_list) {
    if (recent_entries(new_text) == recent_entries(old_text)) return std::nullopt;
    return "the recently used list changed from " + json(recent_entries(old_text)).dump() + " to " +
           json(recent_entries(new_text)).dump();
  }
  if (path == ".config/dconf" || path == ".config/dconf/user") return std::nullopt;
  if (path == ".config/gtk-4.0" && new_text == "/") return std::nullopt;
  if (path.starts_with(".cache/mesa_shader_cache")) return std::nullopt;
  return path + (was == before.end() ? " appeared" : " changed");
}

void compare_home(const HomeTree& before, Checks& checks) {
  const HomeTree after = home_tree();
  std::set<std::string> paths;
  for (const auto& [path, _] : before) paths.insert(path);
  for (const auto& [path, _] : after) paths.insert(path);
  for (const auto& path : paths) {
    const auto old_entry = before.find(path);
    const auto new_entry = after.find(path);
    if (new_entry == after.end()) {
      checks.expect(false, "the home folder lost " + path);
    } else if (old_entry == before.end() || old_entry->second != new_entry->second) {
      if (auto change = change_not_ours(path, before, after)) checks.expect(false, "in the home folder, " + *change);
    }
    if (new_entry != after.end() && new_entry->second.find(chosen_folder().string()) != std::string::npos) {
      checks.expect(false, path + " in the home folder names the chosen folder");
    }
  }
}

// The folder dialog GTK has open, if any.
GtkFileChooser* open_file_chooser() {
  GListModel* toplevels = gtk_window_get_toplevels();
  for (guint index = 0; index < g_list_model_get_n_items(toplevels); ++index) {
    GObjectPtr window(g_list_model_get_item(toplevels, index));
    if (GTK_IS_FILE_CHOOSER(window.get()) && gtk_widget_get_visible(GTK_WIDGET(window.get()))) {
      return GTK_FILE_CHOOSER(window.get());
    }
  }
  return nullptr;
}

// The whole road of a folder load through the dialog a user sees: the page's
// button, GTK's folder dialog, its Open button, the dashboard; then Quit.
void check_folder_dialog(WebKitWebView* web_view, Checks& checks) {
  const auto folder = chosen_folder();
  checks.expect_equal(evaluate(web_view, "document.getElementById('open-folder').click(); return true;"), true,
                      "press Open folder");
  GtkFileChooser* chooser = nullptr;
  run_until([&] { return (chooser = open_file_chooser()) != nullptr; }, 10);
  if (chooser == nullptr) return checks.expect(false, "no folder dialog opened");
  checks.expect(quorvane::test::file_chooser_action(chooser) == GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER,
                "the dialog chooses a folder");

  // Go into the folder and press Open, as a user would.
  GObjectPtr<GFile> location(g_file_new_for_path(folder.c_str()));
  quorvane::gtk::GErrorPtr error;
  if (!quorvane::test::show_folder_in(chooser, location.get(), quorvane::gtk::out(error))) {
    checks.expect(false, std::string("the dialog cannot show the folder: ") + error->message);
    return;
  }
  // Open is what Enter presses: the dialog's default button.
  GtkWidget* open = gtk_window_get_default_widget(GTK_WINDOW(chooser));
  if (open == nullptr || !GTK_IS_BUTTON(open) || std::string(gtk_button_get_label(GTK_BUTTON(open))) != "_Open") {
    return checks.expect(false, "Enter does not press the dialog's Open button");
  }
  // Let the dialog list the folder first, as it has when a person clicks.
  const gint64 until = g_get_monotonic_time() + G_USEC_PER_SEC / 2;
  run_until([&] { return g_get_monotonic_time() > until; }, 2);
  gtk_widget_activate(open);

  checks.expect_equal(
      evaluate(web_view,
               "for (let tries = 0; document.getElementById('dashboard').hidden; tries += 1) {"
               "  if (tries > 600) return 'the dashboard stayed empty';"
               "  await new Promise((resolve) => setTimeout(resolve, 50));"
               "}"
               "return [document.getElementById('device').textContent, document.getElementById('chart-date').options.length];",
               40),
      json::array({"iPhone", 21}), "the chosen folder fills the dashboard");
  checks.expect(open_file_chooser() == nullptr, "the dialog closed");
  // Quit, as the menu's Quit does.
  g_action_group_activate_action(G_ACTION_GROUP(g_application_get_default()), "quit", nullptr);
}

// Where the real save dialog saves the history: outside the home folder.
std::filesystem::path saved_history() {
  return std::filesystem::temp_directory_path() / ("quorvane-isolation-" + std::to_string(getpid())) / "history.csv";
}

// A folder load as above, then the history saved through the save dialog a
// user sees: File's Export entry, GTK's save dialog, its Save button; then
// Quit. The save, like the folder, is not recorded among the recent files.
void check_save_dialog(WebKitWebView* web_view, Checks& checks) {
  auto* application = G_ACTION_GROUP(g_application_get_default());
  evaluate(web_view, "document.getElementById('open-folder').click(); return true;");
  GtkFileChooser* chooser = nullptr;
  run_until([&] { return (chooser = open_file_chooser()) != nullptr; }, 10);
  if (chooser == nullptr) return checks.expect(false, "no folder dialog opened");
  GObjectPtr<GFile> location(g_file_new_for_path(chosen_folder().c_str()));
  quorvane::test::show_folder_in(chooser, location.get(), nullptr);
  const gint64 listed = g_get_monotonic_time() + G_USEC_PER_SEC / 2;
  run_until([&] { return g_get_monotonic_time() > listed; }, 2);
  gtk_widget_activate(gtk_window_get_default_widget(GTK_WINDOW(chooser)));
  run_until([&] { return g_action_group_get_action_enabled(application, "export-history-csv"); }, 40);

  const auto target = saved_history();
  std::filesystem::create_directories(target.parent_path());
  g_action_group_activate_action(application, "export-history-csv", nullptr);
  chooser = nullptr;
  run_until([&] { return (chooser = open_file_chooser()) != nullptr; }, 10);
  if (chooser == nullptr) return checks.expect(false, "no save dialog opened");
  checks.expect(quorvane::test::file_chooser_action(chooser) == GTK_FILE_CHOOSER_ACTION_SAVE, "the dialog saves a file");
  // The whole path typed into the name field, as a user may type it.
  GObjectPtr<GFile> file(g_file_new_for_path(target.c_str()));
  const auto chosen = [&] {
    const GObjectPtr<GFile> now = quorvane::test::chosen_file(chooser);
    return now && g_file_equal(now.get(), file.get());
  };
  run_until([&] {
    quorvane::test::suggest_file_name(chooser, target.c_str());
    const gint64 settled = g_get_monotonic_time() + G_USEC_PER_SEC / 4;
    run_until([&] { return g_get_monotonic_time() > settled; }, 1);
    return chosen();
  }, 10);
  if (!chosen()) return checks.expect(false, "the save dialog does not take the file to save");
  // Save is what Enter presses: the dialog's default button.
  GtkWidget* save = gtk_window_get_default_widget(GTK_WINDOW(chooser));
  if (save == nullptr || !GTK_IS_BUTTON(save) || std::string(gtk_button_get_label(GTK_BUTTON(save))) != "_Save") {
    return checks.expect(false, "Enter does not press the dialog's Save button");
  }
  gtk_widget_activate(save);
  checks.expect(run_until([&] { return std::filesystem::exists(target); }, 10), "the history was not saved");
  checks.expect(open_file_chooser() == nullptr, "the save dialog stayed open");
  g_action_group_activate_action(application, "quit", nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  const auto chosen = quorvane::testing::scenario_argument(argc, argv, "isolation_probe",
                                                           {"network", "script-urls", "folder-dialog", "save-dialog"});
  if (!chosen) return 2;
  const std::string& scenario = *chosen;
  const std::map<std::string, void (*)(WebKitWebView*, Checks&), std::less<>> checks_of{
      {"network", check_network},
      {"script-urls", check_script_urls},
      {"folder-dialog", check_folder_dialog},
      {"save-dialog", check_save_dialog}};
  const auto check = checks_of.at(scenario);

  Checks checks;
  std::optional<HomeTree> home_before;
  if (scenario == "folder-dialog" || scenario == "save-dialog") {
    // The scenario writes into the home folder and must never meet a real one.
    const passwd* account = getpwuid(getuid());
    if (account == nullptr || std::filesystem::equivalent(account->pw_dir, g_get_home_dir())) {
      std::cerr << "folder-dialog runs only with a home folder of its own (see run_under_display)\n";
      return 2;
    }
    std::ofstream(std::filesystem::path(g_get_home_dir()) / recent_list) << lived_in_recent_list;
    home_before = home_tree();
  }

  quorvane::gtk::GtkShell shell;
  bool checked = false;
  shell.on_page_loaded([&](GtkWindow*, WebKitWebView* web_view) {
    if (checked) return;  // only the first load: the checks themselves must not be able to load another page
    checked = true;
    // Let the entry module start before looking.
    run_until([&] { return evaluate(web_view, "return document.readyState;") == "complete"; }, 10);
    check(web_view, checks);
    g_application_quit(g_application_get_default());
  });
  if (const int status = quorvane::run_application(shell, quorvane::product_hooks(), std::cerr); status != 0) {
    std::cerr << "the application ended with status " << status << '\n';
    return 1;
  }
  if (!checked) checks.expect(false, "the page never finished loading");
  if (home_before) {
    g_settings_sync();  // let the settings service finish writing whatever it was given
    compare_home(*home_before, checks);
  }
  if (scenario == "save-dialog") {
    const std::string saved = saved_history().string();
    for (const auto& [path, content] : home_tree()) {
      if (content.find(saved) != std::string::npos || content.find("history.csv") != std::string::npos) {
        checks.expect(false, path + " in the home folder names the saved file");
      }
    }
    std::error_code ignored;
    std::filesystem::remove_all(saved_history().parent_path(), ignored);
  }
  for (const auto& failure : checks.failures()) std::cerr << "FAILED " << scenario << ": " << failure << '\n';
  if (!checks.failures().empty()) return 1;
  std::cout << "passed: " << scenario << '\n';
  return 0;
}
