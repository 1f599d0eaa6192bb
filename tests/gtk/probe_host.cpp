// Runs the real GTK shell under a display (Xvfb in the test run) and checks
// what the page and the window show. One scenario per process:
//
//   probe_host window|window-record|bridge|logs|long-reply|assets|navigation|folder|folder-cancel|dashboard|close|failing-menu
//   probe_host dashboard screenshot.png   (also saves what the window shows)
//
// Exits 0 when every check of the scenario passed; otherwise prints what
// failed and exits 1. "close" and "failing-menu" exit with the status that
// start-up itself returns.

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "../cpp/temp_folder.hpp"
#include "page_script.hpp"
#include "app/commands.hpp"
#include "app/product.hpp"
#include "shell/startup.hpp"
#include "shell/shell.hpp"
#include "shell/gtk/glib_ptr.hpp"
#include "shell/gtk/gtk_shell.hpp"

namespace {

using nlohmann::json;
using quorvane::testing::TempFolder;

// One step of a scenario: a script run in the page (an async function body
// whose return value arrives as JSON) or a look at the native side.
struct Step {
  // Prefixes every failure message this step produces, whether it comes from its check or from a
  // failed script.
  std::string description;
  // When empty, Probe::next runs no script and hands the check a null JSON value.
  std::string script;  // empty for a native step
  // Returns nullopt when the step passed, or the problem to report. It is called after the
  // script's result has arrived, or straight away for a native step.
  std::function<std::optional<std::string>(const json& result, GtkWindow*, WebKitWebView*)> check;
};

// Runs the steps strictly one after another: a script step's check runs only when the page's
// answer arrives, and only then does the next step begin. A failing check is recorded and the run
// goes on, so one run reports every failed check. A failed script or a call to fail ends the run
// at once. Once finished, the probe quits the default GApplication.
class Probe {
 public:
  explicit Probe(std::vector<Step> steps) : steps_(std::move(steps)) {}

  // Only the first call counts, so the steps run once even if this is reached again. It must come
  // before any step runs, because the steps need the window and the web view.
  void start(GtkWindow* window, WebKitWebView* web_view) {
    if (started_) return;
    started_ = true;
    window_ = window;
    web_view_ = web_view;
    next();
  }

  // Records the message and ends the run without advancing the step index, so no later step runs.
  // Both the watchdog and a failed page script end up here.
  void fail(const std::string& message) {
    failures_.push_back(message);
    finish();
  }

  // Requires finished_ as well as no failures, so a run that never got through its steps, or never
  // started, does not pass.
  [[nodiscard]] bool passed() const { return finished_ && failures_.empty(); }
  [[nodiscard]] const std::vector<std::string>& failures() const { return failures_; }

 private:
  // Walks the steps by recursion through conclude. Native steps chain synchronously, while a
  // script step resumes from the page's callback.
  void next() {
    if (index_ >= steps_.size()) return finish();
    const Step& step = steps_[index_];
    // A native step is concluded at once with a null result.
    if (step.script.empty()) return conclude(json());
    // The callback captures this and reads steps_[index_]. That works because index_ does not move
    // while a script is pending, and the probe in main outlives the shell's run.
    quorvane::testing::call_page_script(web_view_, step.script, [this](const json& result, const std::string& failure) {
      // A script that throws or cannot run fails the whole scenario, not only this step.
      if (!failure.empty()) return fail(steps_[index_].description + ": script failed: " + failure);
      conclude(result);
    });
  }

  // Records a failing check with the step's description and always moves on to the next step.
  void conclude(const json& result) {
    const Step& step = steps_[index_];
    if (auto problem = step.check(result, window_, web_view_)) {
      failures_.push_back(step.description + ": " + *problem);
    }
    // The index is advanced before next so that next reads the following step. The last step's
    // conclusion leads next into finish.
    ++index_;
    next();
  }

  // Idempotent, because the last step, a failed script and the watchdog may all reach it. Only the
  // first call quits the application.
  void finish() {
    if (finished_) return;
    finished_ = true;
    g_application_quit(g_application_get_default());
  }

  std::vector<Step> steps_;
  // The step now running, which stays fixed while its script is pending. It equals steps_.size()
  // once all steps are done.
  std::size_t index_ = 0;
  bool started_ = false;
  bool finished_ = false;
  // Set by start and null before it. A check receives both pointers as they are.
  GtkWindow* window_ = nullptr;
  WebKitWebView* web_view_ = nullptr;
  // In the order the problems were found. Checks that passed add nothing.
  std::vector<std::string> failures_;
};

// Compares as JSON values and reports both sides as JSON text, e.g. actual [800,600] against
// expected [800,680] gives "expected [800,680], got [800,600]".
std::optional<std::string> expect_equal(const json& actual, const json& expected) {
  if (actual == expected) return std::nullopt;
  return "expected " + expected.dump() + ", got " + actual.dump();
}

// The commands the page sent, in order, around the real dispatcher.
struct CommandLog {
  // Each name is appended before it is dispatched, so unknown and throwing commands are logged
  // too.
  std::vector<std::string> names;
};

// A command only the probe knows, whose handler throws: the page must get an
// error text, and the host must go on.
constexpr std::string_view throwing_command = "probe_throws";

// Wraps the real dispatcher so that every command the page sends is logged first. The probe's
// throwing command throws before the dispatcher sees it, which tests how the shell itself handles
// a handler that throws. The log is held by reference and must outlive the handler; main keeps it
// alive until it returns.
quorvane::CommandHandler recording(quorvane::CommandDispatcher dispatcher, CommandLog& log) {
  return [dispatcher = std::move(dispatcher), &log](std::string_view name, const quorvane::ReplySender& reply) {
    log.names.emplace_back(name);
    if (name == throwing_command) throw std::runtime_error("the handler broke");
    return dispatcher(name, reply);
  };
}

// The main window's size as it was mapped, and whether its size was changed
// after that: a window sized after it is shown visibly grows.
struct MappedSize {
  // Both sizes are the window's default size read in its map handler, and they stay 0 if no
  // application window was mapped.
  int width = 0;
  int height = 0;
  // Counts notify::default-height signals after the map. A change of width alone is not counted.
  int changes_after_map = 0;
};

// Must be called before the shell creates its window, so that the toplevel list's items-changed
// signal reports it. `mapped` is used from signal handlers and must live as long as the window
// does.
void watch_main_window_mapping(MappedSize& mapped) {
  g_signal_connect(gtk_window_get_toplevels(), "items-changed",
                   G_CALLBACK(+[](GListModel* toplevels, guint position, guint, guint added, gpointer data) {
                     // The added items occupy positions position to position + added - 1 of the
                     // toplevel list.
                     for (guint index = position; index < position + added; ++index) {
                       // g_list_model_get_item returns a new reference, which is handed to held.
                       const quorvane::gtk::GObjectPtr<GtkWidget> held(
                           static_cast<GtkWidget*>(g_list_model_get_item(toplevels, index)));
                       GtkWidget* window = held.get();
                       // Only application windows are watched; other toplevels, such as dialogs,
                       // are skipped.
                       if (GTK_IS_APPLICATION_WINDOW(window)) {
                         g_signal_connect(window, "map", G_CALLBACK(+[](GtkWidget* mapped_window, gpointer size) {
                                            auto& seen = *static_cast<MappedSize*>(size);
                                            gtk_window_get_default_size(GTK_WINDOW(mapped_window), &seen.width, &seen.height);
                                            // The notify handler is connected only after the map,
                                            // so sizing done before the window was shown is not
                                            // counted.
                                            g_signal_connect(mapped_window, "notify::default-height",
                                                             G_CALLBACK(+[](GObject*, GParamSpec*, gpointer changed) {
                                                               ++static_cast<MappedSize*>(changed)->changes_after_map;
                                                             }),
                                                             size);
                                          }),
                                          data);
                       }
                     }
                   }),
                   &mapped);
}

// The checks capture `mapped` by reference and read it when the step runs, long after this
// returns.
std::vector<Step> window_steps(const MappedSize& mapped) {
  return {
      {"the window was mapped at its final size", "",
       [&mapped](const json&, GtkWindow* window, WebKitWebView*) -> std::optional<std::string> {
         int width = 0;
         int height = 0;
         gtk_window_get_default_size(window, &width, &height);
         // The size at map must equal the size now, and nothing may have changed the height after
         // the map.
         if (mapped.width != width || mapped.height != height || mapped.changes_after_map != 0)
           return "mapped at " + std::to_string(mapped.width) + "x" + std::to_string(mapped.height) + ", now " +
                  std::to_string(width) + "x" + std::to_string(height) + " after " +
                  std::to_string(mapped.changes_after_map) + " changes";
         // 680 is the page's height, so a window whose default height is no taller has no room for
         // the menu bar that main asks for with on_menu.
         if (height <= 680) return "the window holds nothing besides the page: no menu bar";
         return std::nullopt;
       }},
      {"the page's viewport is the window's inner size", "return [innerWidth, innerHeight];",
       [](const json& size, GtkWindow*, WebKitWebView*) { return expect_equal(size, json::array({800, 680})); }},
      {"the native window follows its record", "",
       [](const json&, GtkWindow* window, WebKitWebView* web_view) -> std::optional<std::string> {
         if (std::string(gtk_window_get_title(window)) != "Quorvane") return "title is not Quorvane";
         if (std::string(gtk_widget_get_name(GTK_WIDGET(window))) != "main") return "the window is not named main";
         if (!gtk_widget_get_visible(GTK_WIDGET(window))) return "not visible";
         // The web view's allocated size must equal the page viewport checked in the step before.
         if (gtk_widget_get_width(GTK_WIDGET(web_view)) != 800 || gtk_widget_get_height(GTK_WIDGET(web_view)) != 680)
           return "web view is " + std::to_string(gtk_widget_get_width(GTK_WIDGET(web_view))) + "x" +
                  std::to_string(gtk_widget_get_height(GTK_WIDGET(web_view)));
         if (!gtk_window_get_resizable(window)) return "not resizable";
         if (gtk_window_is_maximized(window) || gtk_window_is_fullscreen(window)) return "maximized or full screen";
         if (!gtk_window_get_decorated(window) || !gtk_window_get_deletable(window)) return "no decorations";
         int minimum_width = 0;
         int natural = 0;
         // A for_size of -1 measures the minimum width for no particular height.
         gtk_widget_measure(GTK_WIDGET(web_view), GTK_ORIENTATION_HORIZONTAL, -1, &minimum_width, &natural, nullptr,
                            nullptr);
         if (minimum_width != 360) return "minimum width is " + std::to_string(minimum_width);
         int minimum_height = 0;
         // Measures at the minimum width found above. A minimum height of at most 1 means nothing
         // besides GTK's own sizing sets one.
         gtk_widget_measure(GTK_WIDGET(web_view), GTK_ORIENTATION_VERTICAL, 360, &minimum_height, &natural, nullptr,
                            nullptr);
         if (minimum_height > 1) return "the program sets a minimum height of " + std::to_string(minimum_height);
         // The default icon name applies to every window that sets no icon of its own.
         if (const char* icon = gtk_window_get_default_icon_name(); icon == nullptr ||
                                                                     std::string(icon) != "org.quorvane.Quorvane")
           return "default window icon is not the application's";
         GtkIconTheme* theme = gtk_icon_theme_get_for_display(gtk_widget_get_display(GTK_WIDGET(window)));
         // The name must also resolve in the display's icon theme, otherwise no image would show.
         if (!gtk_icon_theme_has_icon(theme, "org.quorvane.Quorvane")) return "the icon is not in the icon theme";
         return std::nullopt;
       }},
  };
}

// A record unlike the product's, so that every field the backend applies
// shows on the window (a field left at GTK's default would pass unapplied).
constexpr quorvane::WindowRecord other_record{
    .label = "other",
    .initial_page = "/index.html",
    .title = "Another title",
    .inner_size = {500, 400},
    .min_width = 300,
    .min_height = 200,
    .resizable = false,
    .closable = false,
    .decorations = false,
};

// Used only with other_record, which main puts in place of the product's main window record for
// "window-record".
std::vector<Step> window_record_steps() {
  return {
      {"the page's viewport is the record's inner size", "return [innerWidth, innerHeight];",
       [](const json& size, GtkWindow*, WebKitWebView*) { return expect_equal(size, json::array({500, 400})); }},
      {"every field of the record reaches the window", "",
       [](const json&, GtkWindow* window, WebKitWebView* web_view) -> std::optional<std::string> {
         if (std::string(gtk_widget_get_name(GTK_WIDGET(window))) != "other") return "the label is not the name";
         if (std::string(gtk_window_get_title(window)) != "Another title") return "the title is not the record's";
         if (gtk_window_get_resizable(window)) return "resizable";
         if (gtk_window_get_deletable(window)) return "closable";
         if (gtk_window_get_decorated(window)) return "decorated";
         int minimum = 0;
         // The natural size is not needed, so nullptr is passed for it.
         gtk_widget_measure(GTK_WIDGET(web_view), GTK_ORIENTATION_HORIZONTAL, -1, &minimum, nullptr, nullptr, nullptr);
         if (minimum != 300) return "minimum width is " + std::to_string(minimum);
         // The height is measured at 300, the record's minimum width.
         gtk_widget_measure(GTK_WIDGET(web_view), GTK_ORIENTATION_VERTICAL, 300, &minimum, nullptr, nullptr, nullptr);
         if (minimum != 200) return "minimum height is " + std::to_string(minimum);
         return std::nullopt;
       }},
  };
}

// The log is read by reference in the checks, so it holds every command sent up to that moment.
std::vector<Step> bridge_steps(const CommandLog& log) {
  return {
      {"the entry module's first call reached the dispatcher", "",
       [&log](const json&, GtkWindow*, WebKitWebView*) -> std::optional<std::string> {
         // The first command in the log must be is_arm64_macos. Main waits for the first command
         // before starting, or gives up waiting after 20 s.
         if (log.names.empty() || log.names.front() != "is_arm64_macos") return "is_arm64_macos never arrived";
         return std::nullopt;
       }},
      {"is_arm64_macos resolves false on Linux", "return await window.__QUORVANE_INTERNALS__.invoke('is_arm64_macos');",
       [](const json& answer, GtkWindow*, WebKitWebView*) { return expect_equal(answer, false); }},
      {"an unknown command rejects with a plain string",
       "try { await window.__QUORVANE_INTERNALS__.invoke('no_such_command'); return 'resolved'; }"
       " catch (failure) { return [typeof failure, failure instanceof Error, String(failure)]; }",
       [](const json& outcome, GtkWindow*, WebKitWebView*) {
         // The rejection must be a plain string, not an Error, and carry the command name.
         return expect_equal(outcome, json::array({"string", false, "command no_such_command not found"}));
       }},
      {"names are compared whole: a NUL character or a lone surrogate makes another name, named whole",
       "const outcomes = [];"
       "for (const name of ['is_arm64_macos\\u0000junk', 'is_arm64_macos\\uD800', '\\uDC00read_macos_analytics_logs']) {"
       "  try { outcomes.push(['resolved', await window.__QUORVANE_INTERNALS__.invoke(name)]); }"
       "  catch (failure) { outcomes.push([typeof failure, failure]); }"
       "}"
       "return outcomes;",
       [&log](const json& outcomes, GtkWindow*, WebKitWebView*) -> std::optional<std::string> {
         // The last three log entries are the three names this step's script has just sent.
         const auto last = log.names.end();
         // The string is built with an explicit length of 19, since a plain literal would end at
         // the NUL. Each lone surrogate arrives as U+FFFD, which is three bytes in UTF-8.
         if (log.names.size() < 3 || *(last - 3) != std::string("is_arm64_macos\0junk", 19) ||
             *(last - 2) != "is_arm64_macos\xEF\xBF\xBD" || *(last - 1) != "\xEF\xBF\xBDread_macos_analytics_logs")
           return "the dispatcher was not given the whole names";
         // The length of 37 keeps the NUL and the text after it, for the same reason as the names
         // above.
         return expect_equal(outcomes, json::array({json::array({"string", std::string("command is_arm64_macos\0junk not found", 37)}),
                                                    json::array({"string", "command is_arm64_macos\xEF\xBF\xBD not found"}),
                                                    json::array({"string", "command \xEF\xBF\xBDread_macos_analytics_logs not found"})}));
       }},
      {"a handler that throws answers with an error text, and the bridge goes on",
       "const outcome = [];"
       "try { await window.__QUORVANE_INTERNALS__.invoke('probe_throws'); outcome.push('resolved'); }"
       "catch (failure) { outcome.push(typeof failure, failure); }"
       "outcome.push(await window.__QUORVANE_INTERNALS__.invoke('is_arm64_macos'));"
       "return outcome;",
       [](const json& outcome, GtkWindow*, WebKitWebView*) {
         // The trailing false shows that is_arm64_macos still answers after the handler threw.
         return expect_equal(outcome, json::array({"string", "command probe_throws failed: the handler broke", false}));
       }},
      {"there is no global API object", "return [typeof window.__QUORVANE__, typeof window.__QUORVANE_INTERNALS__];",
       [](const json& types, GtkWindow*, WebKitWebView*) {
         // Only the internal bridge object is defined on window.
         return expect_equal(types, json::array({"undefined", "object"}));
       }},
  };
}

// The texts are copied into the check, while the reports folder is captured by reference and must
// outlive the steps.
std::vector<Step> log_steps(const TempFolder& reports, const std::vector<std::string>& texts) {
  return {
      {"read_macos_analytics_logs resolves with the texts unchanged",
       "return await window.__QUORVANE_INTERNALS__.invoke('read_macos_analytics_logs');",
       [texts](const json& answer, GtkWindow*, WebKitWebView*) { return expect_equal(answer, json(texts)); }},
      {"remove the logs", "",
       [&reports](const json&, GtkWindow*, WebKitWebView*) -> std::optional<std::string> {
         // Empties the reports folder, Retired included, so that neither of the dispatcher's two
         // roots has anything left to read.
         for (const auto& entry : std::filesystem::directory_iterator(reports.path())) {
           std::filesystem::remove_all(entry.path());
         }
         return std::nullopt;
       }},
      {"with nothing to read it rejects with the plain error text",
       "try { await window.__QUORVANE_INTERNALS__.invoke('read_macos_analytics_logs'); return 'resolved'; }"
       " catch (failure) { return [typeof failure, failure]; }",
       [](const json& outcome, GtkWindow*, WebKitWebView*) {
         // Reading an empty folder rejects with no_analytics_logs_error as a plain string.
         return expect_equal(outcome, json::array({"string", quorvane::no_analytics_logs_error}));
       }},
  };
}

// The shell here carries replies of at most 100,004 bytes, the JSON of one
// text of 100,000 characters: a list of texts whose JSON is longer is answered
// with the error text for too large, never with an empty or undefined reply;
// one that just fits arrives whole (fetched by the page, as long replies are).
std::vector<Step> long_reply_steps(const TempFolder& reports) {
  // Shared by both script steps. It gives ['resolved', value] on success and [typeof failure,
  // failure] on rejection.
  const std::string invoke =
      "try { return ['resolved', await window.__QUORVANE_INTERNALS__.invoke('read_macos_analytics_logs')]; }"
      " catch (failure) { return [typeof failure, failure]; }";
  return {
      {"a reply that fits arrives whole", invoke,
       [](const json& outcome, GtkWindow*, WebKitWebView*) {
         // The reply ["aaa…"] is 100,000 characters plus 2 quotes plus 2 brackets, which is
         // 100,004 bytes and exactly the limit main sets.
         return expect_equal(outcome, json::array({"resolved", json::array({std::string(100000, 'a')})}));
       }},
      {"add a log of control characters, six bytes each in the reply", "",
       [&reports](const json&, GtkWindow*, WebKitWebView*) -> std::optional<std::string> {
         reports.write("analytics-zeros.log", std::string(1, '\0'));
         return std::nullopt;
       }},
      {"a reply too long for the engine is the error text", invoke,
       [](const json& outcome, GtkWindow*, WebKitWebView*) {
         // Going over the limit must give analytics_logs_too_large_error rather than an empty or
         // partial reply.
         return expect_equal(outcome, json::array({"string", quorvane::analytics_logs_too_large_error}));
       }},
  };
}

// Builds the expected answer from the asset table first, so the page's fetches are checked against
// exactly what the shell serves.
std::vector<Step> asset_steps() {
  json expected = json::object();
  for (const auto& asset : quorvane::page_assets().all()) {
    // The bytes are read as char, which may be signed, and the mask brings them back to 0–255 as a
    // Uint8Array gives them: a byte 0xE2 read as -30 becomes 226.
    const std::string bytes(reinterpret_cast<const char*>(asset.bytes.data()), asset.bytes.size());
    std::vector<int> values(bytes.begin(), bytes.end());
    for (int& value : values) value &= 0xff;
    // [status, content type, bytes] is the shape the page script builds for each path.
    expected[std::string(asset.path)] = {200, asset.media_type, values};
  }
  const std::string fetch_all =
      "const paths = " + json(json::array()).dump() + ";"
      "const result = {};"
      "for (const path of " + [&] {
        json paths = json::array();
        // Each asset path gets a leading dot, so "/index.html" is fetched as "./index.html"
        // relative to the page. The script's slice(1) turns it back into the key "/index.html".
        for (const auto& [path, _] : expected.items()) paths.push_back("." + path);
        return paths.dump();
      }() + ") {"
      "  const response = await fetch(path);"
      "  const bytes = new Uint8Array(await response.arrayBuffer());"
      "  result[path.slice(1)] = [response.status, response.headers.get('content-type'), Array.from(bytes)];"
      "}"
      "return result;";
  return {
      {"every asset arrives byte for byte with its media type", fetch_all,
       [expected](const json& answer, GtkWindow*, WebKitWebView*) -> std::optional<std::string> {
         // Only the expected paths are compared. The message shows the status and type, not the
         // bytes.
         for (const auto& [path, value] : expected.items()) {
           if (!answer.contains(path)) return "missing " + path;
           if (answer[path] != value) return path + " differs: status/type " + answer[path][0].dump() + " " +
                                             answer[path][1].dump();
         }
         return std::nullopt;
       }},
      {"paths outside the table are not found",
       "const statuses = [];"
       "for (const path of ['./missing.js', './assets/', '/etc/passwd', './../../etc/hostname', './INDEX.HTML',"
       "    './replies/1.json', './replies/'])"
       "  statuses.push((await fetch(path)).status);"
       "return statuses;",
       [](const json& statuses, GtkWindow*, WebKitWebView*) {
         // Every one of the seven paths, including traversal, directory and different-case paths,
         // must give 404.
         return expect_equal(statuses, json::array({404, 404, 404, 404, 404, 404, 404}));
       }},
  };
}

std::vector<Step> navigation_steps() {
  // Shared by two native steps. It confirms from the native side that the web view's URI is still
  // the app page, as the page's location.href may not show a navigation that did happen.
  const auto still_on_app_page = [](const json&, GtkWindow*, WebKitWebView* web_view) -> std::optional<std::string> {
    const std::string uri = webkit_web_view_get_uri(web_view);
    if (uri != "quorvane://app/index.html") return "the page was replaced by " + uri;
    return std::nullopt;
  };
  // The navigation is scheduled with setTimeout so the script's own promise stays in this page.
  // The 400 ms wait gives a refused navigation time to settle before location.href is read.
  return {
      {"a new window is refused", "return window.open('https://example.invalid/') === null;",
       [](const json& refused, GtkWindow*, WebKitWebView*) { return expect_equal(refused, true); }},
      {"try to leave for another scheme",
       "setTimeout(() => { location.href = 'https://example.invalid/'; }, 0);"
       "await new Promise((resolve) => setTimeout(resolve, 400)); return location.href;",
       [](const json& href, GtkWindow*, WebKitWebView*) { return expect_equal(href, "quorvane://app/index.html"); }},
      {"the page is still the app's", "", still_on_app_page},
      {"try to open a local file",
       "setTimeout(() => { location.href = 'file:///etc/hostname'; }, 0);"
       "await new Promise((resolve) => setTimeout(resolve, 400)); return location.href;",
       [](const json& href, GtkWindow*, WebKitWebView*) { return expect_equal(href, "quorvane://app/index.html"); }},
      {"the page is still the app's after a file URI", "", still_on_app_page},
  };
}

// Opens the page's folder input and reports what its change (or cancel) event saw.
constexpr const char* choose_folder_script =
    "const input = document.getElementById('folder');"
    "const outcome = new Promise((resolve) => {"
    // Listen before the page's own handler, which empties the input once it has the files.
    "  window.addEventListener('change', async () => {"
    "    const chosen = Array.from(input.files);"
    "    const files = [];"
    "    for (const file of chosen) files.push([file.name, file.webkitRelativePath, await file.text()]);"
    "    resolve({event: 'change', files});"
    "  }, {once: true, capture: true});"
    "  input.addEventListener('cancel', () => resolve({event: 'cancel', count: input.files.length}), {once: true});"
    "});"
    "input.click();"
    "return await outcome;";

// Waits, inside the page, until `condition` (an expression) holds.
std::string wait_until(const std::string& condition) {
  // Polls every 50 ms and throws after 601 tries, about 30 s. The throw makes the script fail,
  // which fails the scenario. The condition is also embedded as a JSON string literal so the error
  // names it.
  return "for (let tries = 0; !(" + condition + "); tries += 1) {"
         "  if (tries > 600) throw new Error('gave up waiting for: ' + " + json(condition).dump() + ");"
         "  await new Promise((resolve) => setTimeout(resolve, 50));"
         "}";
}

// The whole road of a folder load in the real web engine: the folder chooser,
// the page's reading of the files, the dashboard and both charts.
std::vector<Step> dashboard_steps(std::string screenshot) {
  // Relies on main's folder picker answering with samples/iphone, so the expected texts and counts
  // describe that folder.
  std::vector<Step> steps{
      {"Load Mac logs stays hidden on Linux",
       "await window.__QUORVANE_INTERNALS__.invoke('is_arm64_macos');"
       "return document.getElementById('load-mac-logs').hidden;",
       [](const json& hidden, GtkWindow*, WebKitWebView*) { return expect_equal(hidden, true); }},
      {"a folder load fills the dashboard",
       "document.getElementById('open-folder').click();" +
           wait_until("!document.getElementById('dashboard').hidden && !document.getElementById('clear').disabled") +
           "const text = (id) => document.getElementById(id).textContent;"
           "const painted = (id) => {"
           "  const canvas = document.getElementById(id);"
           "  const pixels = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;"
           "  let inked = 0;"
           "  for (let at = 3; at < pixels.length; at += 4) if (pixels[at] !== 0) inked += 1;"
           "  return canvas.width > 0 && inked > 1000;"
           "};"
           "return {device: text('device'), status: text('status'), dates: document.getElementById('chart-date').options.length,"
           "  line: painted('line-chart'), capacity: painted('capacity-chart'),"
           "  legends: [document.querySelectorAll('#legend > div').length, document.querySelectorAll('#capacity-legend > div').length]};",
       [](const json& shown, GtkWindow*, WebKitWebView*) {
         // Both canvases count as painted when more than 1000 pixels have a nonzero alpha. The
         // legends hold 1 and 3 entries.
         return expect_equal(shown, json{{"device", "iPhone"},
                                         {"status", "Logs with no recognized dashboard readings: 1."},
                                         {"dates", 21},
                                         {"line", true},
                                         {"capacity", true},
                                         {"legends", json::array({1, 3})}});
       }},
  };
  // An empty path, the default when no second argument was given, adds no screenshot steps.
  if (!screenshot.empty()) {
    // A native step that only starts the snapshot and passes at once. The path is handed over on
    // the heap as the callback's user data.
    steps.push_back({"take a screenshot", "", [screenshot](const json&, GtkWindow*, WebKitWebView* web_view) {
                       // The snapshot is asynchronous; the probe ends only after it is written.
                       webkit_web_view_get_snapshot(
                           web_view, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
                           +[](GObject* source, GAsyncResult* result, gpointer data) {
                             // Takes ownership of the path allocated when the snapshot was
                             // started, so it is freed however the callback ends.
                             std::unique_ptr<std::string> path(static_cast<std::string*>(data));
                             const quorvane::gtk::GObjectPtr<GdkTexture> texture(
                                 webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, nullptr));
                             // The error is discarded, so a failed snapshot writes no file and
                             // fails no check.
                             if (texture) gdk_texture_save_to_png(texture.get(), path->c_str());
                           },
                           new std::string(screenshot));
                       return std::nullopt;
                     }});
    // Keeps the probe running 500 ms longer in the page, since the probe quits right after its
    // last step.
    steps.push_back({"let the screenshot finish",
                     "await new Promise((resolve) => setTimeout(resolve, 500)); return true;",
                     [](const json&, GtkWindow*, WebKitWebView*) { return std::nullopt; }});
  }
  return steps;
}

}  // namespace

// Returns 2 for a usage error or an unknown scenario, 1 for failed checks or a failed shell, and 0
// when the checks pass.
int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::cerr << "usage: probe_host <scenario> [screenshot.png]\n";
    return 2;
  }
  const std::string scenario = argv[1];
  quorvane::gtk::GtkShell shell;

  // Builds the product hooks with a menu builder that always fails. Its exit status is whatever
  // run_application returns, and no probe runs.
  if (scenario == "failing-menu") {
    auto hooks = quorvane::product_hooks();
    hooks.build_menu = [](const quorvane::AppHandle&) -> quorvane::Result<quorvane::Menu> {
      return quorvane::Error{"the menu facility refused to build the standard menu"};
    };
    return quorvane::run_application(shell, std::move(hooks), std::cerr);
  }
  if (scenario == "close") {
    // Closes the window as soon as the page has loaded and returns run_application's status.
    shell.on_page_loaded([](GtkWindow* window, WebKitWebView*) { gtk_window_close(window); });
    return quorvane::run_application(shell, quorvane::product_hooks(), std::cerr);
  }

  // The steps and handlers below hold these locals by reference, so they must stay alive until
  // shell.run has returned, which they do as locals of main.
  TempFolder reports;
  CommandLog log;
  std::vector<std::string> texts;
  std::vector<Step> steps;
  MappedSize mapped;
  if (scenario == "window") {
    // With the product's menu, whose menu bar the window holds above the page.
    shell.on_menu(quorvane::product_hooks().build_menu);
    // Must come before shell.run creates the window, or the toplevel watch never sees it.
    watch_main_window_mapping(mapped);
    steps = window_steps(mapped);
  } else if (scenario == "window-record") {
    steps = window_record_steps();
  } else if (scenario == "bridge") {
    steps = bridge_steps(log);
  } else if (scenario == "logs") {
    // The texts include a byte order mark, CRLF line ends, multi-byte UTF-8, quotes, a backslash
    // and a tab, all of which must come back unchanged.
    texts = {"\xEF\xBB\xBF{\"timestamp\":\"2024-05-01 09:30:12 +0200\",\"os_version\":\"macOS 14.5\"}\r\n{}\r\n",
             "caf\xC3\xA9 \xE2\x80\x94 \"quoted\" \\ \t tab\n"};
    // One log sits in the folder itself and one in Retired, the dispatcher's second root.
    // readme.txt is left out, since the expected answer holds only these two texts.
    reports.write("Analytics-2024-05-01.ips.ca.synced", texts[0]);
    reports.write("Retired/analytics-old.log", texts[1]);
    reports.write("Retired/readme.txt", "not a log");
    steps = log_steps(reports, texts);
  } else if (scenario == "long-reply") {
    // Together with the limit of 100,004 bytes, this log makes a reply that just fits.
    reports.write("analytics-a.log", std::string(100000, 'a'));
    shell.limit_replies_to(100004);
    steps = long_reply_steps(reports);
  } else if (scenario == "assets") {
    steps = asset_steps();
  } else if (scenario == "navigation") {
    steps = navigation_steps();
  } else if (scenario == "folder") {
    // The expected answer lists only the direct files, sorted by name: "A-first.ips",
    // "b-second.log", then the link "c-link.log", which reads as the file it points to. The nested
    // file is left out.
    reports.write("b-second.log", "second");
    reports.write("A-first.ips", "first\r\n");
    reports.write("nested/inner.log", "not direct");
    std::filesystem::create_symlink(reports.path() / "A-first.ips", reports.path() / "c-link.log");
    // The picker answers at once with the folder, and no dialog is shown.
    shell.set_folder_picker([&reports](GtkWindow*, auto done) { done(reports.path()); });
    steps = {{"the page receives the folder's direct files in name order", choose_folder_script,
              [](const json& outcome, GtkWindow*, WebKitWebView*) {
                return expect_equal(outcome, json{{"event", "change"},
                                                  {"files", json::array({json::array({"A-first.ips", "", "first\r\n"}),
                                                                         json::array({"b-second.log", "", "second"}),
                                                                         json::array({"c-link.log", "", "first\r\n"})})}});
              }}};
  } else if (scenario == "dashboard") {
    // QUORVANE_SOURCE_DIR must be defined when this is built.
    shell.set_folder_picker([](GtkWindow*, auto done) { done(std::filesystem::path(QUORVANE_SOURCE_DIR) / "samples/iphone"); });
    steps = dashboard_steps(argc == 3 ? argv[2] : "");
  } else if (scenario == "folder-cancel") {
    // A cancelled choice must raise the input's cancel event and leave it with no files.
    shell.set_folder_picker([](GtkWindow*, auto done) { done(std::nullopt); });
    steps = {{"cancelling the folder choice changes nothing", choose_folder_script,
              [](const json& outcome, GtkWindow*, WebKitWebView*) {
                return expect_equal(outcome, json{{"event", "cancel"}, {"count", 0}});
              }}};
  } else {
    std::cerr << "unknown scenario " << scenario << '\n';
    return 2;
  }

  // Built only after a scenario has filled the steps. An empty step list would finish as soon as
  // it starts.
  Probe probe(std::move(steps));
  // The dispatcher reads from the reports folder and its Retired subfolder. The shell calls it
  // through the recording wrapper, so every command is logged.
  shell.on_command(recording(quorvane::CommandDispatcher({reports.path(), reports.path() / "Retired"}), log));
  // Captures the probe and the log by reference. Both are locals of main and outlive the shell's
  // run.
  shell.on_page_loaded([&probe, &log](GtkWindow* window, WebKitWebView* web_view) {
    // Let the entry module's first command arrive before looking.
    // On a busy machine the module can take a while; the scenarios start
    // once its first command has arrived, or after 20 s without one.
    struct Waiting {
      Probe* probe;
      GtkWindow* window;
      WebKitWebView* web_view;
      const CommandLog* log;
      // The deadline in g_get_monotonic_time microseconds, 20 s after the page loaded.
      gint64 until;
    };
    // The timer polls every 50 ms. Its destroy function deletes the Waiting once the source is
    // removed.
    g_timeout_add_full(
        G_PRIORITY_DEFAULT, 50,
        [](gpointer data) -> gboolean {
          const auto& waiting = *static_cast<Waiting*>(data);
          // Keeps polling while no command has arrived and the deadline has not passed. If the
          // first command arrives after 1.2 s, the probe starts at the next 50 ms tick.
          if (waiting.log->names.empty() && g_get_monotonic_time() < waiting.until) return G_SOURCE_CONTINUE;
          // start ignores repeated calls, so a later page load cannot restart the steps.
          waiting.probe->start(waiting.window, waiting.web_view);
          return G_SOURCE_REMOVE;
        },
        new Waiting{&probe, window, web_view, &log, g_get_monotonic_time() + 20 * G_USEC_PER_SEC},
        [](gpointer data) { delete static_cast<Waiting*>(data); });
  });
  // A watchdog, so that a page that never answers fails the scenario instead of hanging it.
  g_timeout_add_seconds(
      60,
      [](gpointer data) -> gboolean {
        // After 60 s, fail records "timed out" and finishes the probe, however far its steps have
        // got.
        static_cast<Probe*>(data)->fail("timed out");
        return G_SOURCE_REMOVE;
      },
      &probe);

  auto config = quorvane::product_config();
  // Only "window-record" swaps in other_record. Every other scenario runs the product's own
  // configuration.
  if (scenario == "window-record") config.main_window = other_record;
  const auto run = shell.run(config);
  if (!run) {
    // The shell's own failure is reported apart from check failures and also exits 1.
    std::cerr << "the shell failed: " << run.error().description << '\n';
    return 1;
  }
  // A probe that never finished fails here even when it recorded no failures, and then it prints
  // no FAILED line.
  if (!probe.passed()) {
    for (const auto& failure : probe.failures()) std::cerr << "FAILED " << scenario << ": " << failure << '\n';
    return 1;
  }
  std::cout << "passed: " << scenario << '\n';
  return 0;
}
