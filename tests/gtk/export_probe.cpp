// Runs the real GTK shell with the product's hooks under a display (Xvfb in
// the test run) and checks the File menu's entries that act on the page. One
// scenario per process:
//
//   export_probe entries                      the entries follow the page's state; Open Folder loads
//   export_probe print a4|letter [file.pdf]   Print, run to a PDF file with no dialog, read back
//   export_probe save                         Export History as CSV writes the history whole
//   export_probe save-read-only               a save into a read-only folder says so and writes nothing
//
// The save dialog and the print dialog are stood in for: the save by a path
// chosen here, the print by GTK print settings with an output file. Exits 0
// when every check passed; otherwise prints what failed and exits 1.

#include <gtk/gtk.h>
#include <sys/fsuid.h>
#include <unistd.h>
#include <webkit/webkit.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/product.hpp"
#include "shell/startup.hpp"
#include "gtk_compat.hpp"
#include "page_script.hpp"
#include "shell/gtk/glib_ptr.hpp"
#include "shell/gtk/gtk_shell.hpp"
#include "shell/shell.hpp"

namespace {

using nlohmann::json;
using quorvane::testing::run_until;

// Collects the text of every failed expectation instead of stopping, so one run reports all its
// failures; main prints them and exits 1 if there are any.
class Checks {
 public:
  void expect(bool holds, const std::string& what) {
    if (!holds) failures.push_back(what);
  }
  std::vector<std::string> failures;
};

// Runs the expression in the page and keeps running run_until until the callback fires, with a
// limit of 30. A script failure comes back as an object with a "script error" key and a timeout as
// null json, so either one compares unequal to the value a check expects.
json evaluate(WebKitWebView* web_view, const std::string& script) {
  std::optional<json> outcome;
  quorvane::testing::call_page_script(web_view, "return " + script + ";",
                                      [&outcome](const json& value, const std::string& failure) {
                                        outcome = failure.empty() ? value : json{{"script error", failure}};
                                      });
  run_until([&] { return outcome.has_value(); }, 30);
  return outcome.value_or(json());
}

GtkApplication* application() { return GTK_APPLICATION(g_application_get_default()); }

// Reads whether the named action on the application is enabled; check_entries and load_sample wait
// on these states rather than on menu widgets.
bool enabled(const char* action) {
  return g_action_group_get_action_enabled(G_ACTION_GROUP(application()), action);
}

// The entries as the page's state has them enabled: Open Folder, Export, Print.
std::string entry_states() {
  std::string states;
  // For example, "110" means Open Folder and Export are enabled but Print is not.
  for (const char* action : {"open-folder", "export-history-csv", "print"}) states += enabled(action) ? '1' : '0';
  return states;
}

// Activates the action the way choosing its menu entry does, with no parameter.
void choose(const char* action) { g_action_group_activate_action(G_ACTION_GROUP(application()), action, nullptr); }

// Loads the iPhone sample the way the File menu's Open Folder does.
bool load_sample(WebKitWebView* web_view) {
  // Open Folder may still be disabled while the page starts, so the code waits for it first. The
  // folder picker set in main answers at once with the sample folder.
  if (!run_until([] { return enabled("open-folder"); }, 30)) return false;
  choose("open-folder");
  // The sample counts as loaded once the dashboard is visible and Clear history is enabled; each
  // poll is a full round trip to the page through evaluate.
  return run_until([&] {
    return evaluate(web_view, "!document.getElementById('dashboard').hidden && "
                              "!document.getElementById('clear').disabled") == json(true);
  }, 60);
}

// Runs the command synchronously, searching PATH, and returns its standard output. If the command
// cannot start, a message is returned in place of the output, which makes any check that searches
// the text fail. The exit status is not looked at.
std::string output_of(const std::vector<std::string>& command) {
  std::vector<const char*> argv;
  for (const auto& word : command) argv.push_back(word.c_str());
  argv.push_back(nullptr);
  quorvane::gtk::GCharPtr out;
  int status = 0;
  if (!g_spawn_sync(nullptr, const_cast<char**>(argv.data()), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr,
                    quorvane::gtk::out(out), nullptr, &status, nullptr)) {
    return "(could not run " + command.front() + ")";
  }
  return out ? out.get() : "";
}

// Reads the file whole, as bytes; a file that cannot be opened gives an empty string.
std::string file_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The error dialog on show: its main text and its explanation.
std::optional<std::pair<std::string, std::string>> shown_failure() {
  // Reports the first visible message dialog among the toplevel windows, or nullopt while none is
  // shown, so that the caller can poll it.
  GListModel* toplevels = gtk_window_get_toplevels();
  for (guint index = 0; index < g_list_model_get_n_items(toplevels); ++index) {
    const quorvane::gtk::GObjectPtr<GObject> window(static_cast<GObject*>(g_list_model_get_item(toplevels, index)));
    if (!quorvane::test::is_message_dialog(window.get()) || !gtk_widget_get_visible(GTK_WIDGET(window.get()))) continue;
    quorvane::gtk::GCharPtr text;
    quorvane::gtk::GCharPtr secondary;
    // Through varargs, each slot goes as the plain `char**` GLib fills in.
    g_object_get(window.get(), "text", static_cast<char**>(quorvane::gtk::out(text)), "secondary-text",
                 static_cast<char**>(quorvane::gtk::out(secondary)), nullptr);
    // An unset text becomes an empty string.
    return std::pair<std::string, std::string>{text ? text.get() : "", secondary ? secondary.get() : ""};
  }
  return std::nullopt;
}

// Entries come in directory order, which is unspecified; callers only compare against an empty
// list or a list of one entry.
std::vector<std::string> names_in(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  return names;
}

// The state of one scenario. The picker and print hooks set in main and the checks that run on the
// idle callback all share it, and main reads checks and finished after the application ends.
struct Run {
  std::string scenario;
  std::string paper;
  // scratch is the temporary folder that main creates and later removes. output is where the PDF
  // or CSV is to appear, and it is handed to the save picker and to the print settings.
  std::filesystem::path scratch;
  std::filesystem::path output;
  // Set by the save picker to the file name the application suggests; once it has a value,
  // check_save knows that the save dialog was asked for.
  std::optional<std::string> suggested_name;
  Checks checks;
  // started keeps the checks from running again if the page loads a second time. finished tells
  // main that the checks ran to their end, rather than the application quitting early.
  bool started = false;
  bool finished = false;
};

void check_entries(Run& run, WebKitWebView* web_view) {
  run.checks.expect(run_until([] { return entry_states() == "100"; }, 30),
                    "before a load only Open Folder is enabled, not " + entry_states());
  run.checks.expect(load_sample(web_view), "Open Folder did not load the chosen folder");
  run.checks.expect(run_until([] { return entry_states() == "111"; }), "with a dashboard shown: " + entry_states());
  // The help button toggles the help view, so the second click returns to the dashboard.
  evaluate(web_view, "document.getElementById('open-help').click()");
  run.checks.expect(run_until([] { return entry_states() == "000"; }), "with the help view shown: " + entry_states());
  evaluate(web_view, "document.getElementById('open-help').click()");
  run.checks.expect(run_until([] { return entry_states() == "111"; }), "back from the help view: " + entry_states());
  evaluate(web_view, "document.getElementById('clear').click()");
  run.checks.expect(run_until([] { return entry_states() == "100"; }), "after Clear history: " + entry_states());
}

// Prints through the print runner set in main, which writes the page as a PDF at run.output. It
// then checks the PDF with pdfinfo, pdftotext and pdftoppm: the page count, the paper size, the
// expected text, the dark pixels, and that no controls were printed.
void check_print(Run& run, WebKitWebView* web_view) {
  run.checks.expect(load_sample(web_view), "the sample did not load");
  run.checks.expect(run_until([] { return enabled("print"); }), "Print is not enabled");
  choose("print");
  // The PDF counts as done only when the file exists and has content, and the page no longer has
  // the printing class.
  run.checks.expect(run_until([&] { return std::filesystem::exists(run.output) && std::filesystem::file_size(run.output) > 0 &&
                                           evaluate(web_view, "document.documentElement.classList.contains('printing')") == json(false); }, 60),
                    "no PDF at " + run.output.string() + ", or the page stayed prepared for printing");
  const std::string info = output_of({"pdfinfo", run.output});
  std::smatch pages;
  // pdfinfo prints a line such as "Pages:          2". If that line is missing, the count stays 0
  // and the range check fails.
  const bool counted = std::regex_search(info, pages, std::regex(R"(Pages:\s+(\d+))"));
  const int count = counted ? std::stoi(pages[1]) : 0;
  run.checks.expect(count >= 1 && count <= 2, "the report has " + std::to_string(count) + " pages:\n" + info);
  // Paper sizes in points, as pdfinfo reports them: A4 is 595 x 842 and Letter is 612 x 792.
  const std::string size = run.paper == "a4" ? "595 x 842 pts" : "612 x 792 pts";
  run.checks.expect(info.find(size) != std::string::npos, "the pages are not " + run.paper + ":\n" + info);
  const std::string text = output_of({"pdftotext", "-layout", run.output, "-"});
  for (const char* expected : {"iPhone", "OS version \u00b7 iPhone OS", "Battery summary", "Log date \u00b7 2026-12-11 10:13:19.00 -0800",
                               "Battery health (Reported)", "90%", "2,988 mAh", "3,018 mAh", "3,200 mAh", "440",
                               "Overall averages", "Battery habits & reliability", "Battery trend", "Capacity estimates",
                               "Log dates 2026-11-20 09:01:50.00 -0800 to 2026-12-11 10:13:19.00 -0800", "21 logs"}) {
    run.checks.expect(text.find(expected) != std::string::npos, std::string("the PDF lacks \"") + expected + "\"");
  }
  // The charts print as painted: no page is mostly black, as a canvas
  // printed straight from WebKitGTK is.
  for (int page = 1; page <= count; ++page) {
    // Each page is rendered alone as a grayscale PGM at 20 dpi, which is enough to measure how
    // dark it is. With -singlefile, pdftoppm writes root.pgm with no page-number suffix.
    const auto root = run.scratch / ("page-" + std::to_string(page));
    output_of({"pdftoppm", "-gray", "-r", "20", "-f", std::to_string(page), "-l", std::to_string(page), "-singlefile",
               run.output, root});
    const std::string gray = file_text(root.string() + ".pgm");
    std::istringstream header(gray);
    std::string magic;
    int width = 0;
    int height = 0;
    int depth = 0;
    // A binary PGM header holds the P5 magic, the width, the height and the maximum value. The
    // pixels are the last width × height bytes, one byte each for an 8-bit image; for a 165 x 234
    // page, that is the last 38610 bytes.
    header >> magic >> width >> height >> depth;
    const std::size_t start = gray.size() - static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    const auto dark = std::count_if(gray.begin() + static_cast<std::ptrdiff_t>(start), gray.end(),
                                    [](char value) { return static_cast<unsigned char>(value) < 20; });
    // A page fails when at least 2% of its pixels have a gray value below 20. For example, out of
    // 38610 pixels, 772 dark ones pass (38600 < 38610) and 773 fail (38650).
    run.checks.expect(magic == "P5" && width > 0 && dark * 50 < width * height,
                      "page " + std::to_string(page) + " is " + std::to_string(dark) + " of " +
                          std::to_string(width * height) + " pixels black");
  }
  // Checks, by their labels, that the printed report leaves out the page's buttons.
  for (const char* control : {"Open folder", "Clear history", "Help"}) {
    run.checks.expect(text.find(control) == std::string::npos, std::string("the PDF shows the control ") + control);
  }
}

// A folder the program may not write in: as root, only after giving up the
// right to write anywhere for file access (this thread's file-system user).
void make_read_only(const std::filesystem::path& folder) {
  // Everyone may read and enter the folder but no one may write in it, so creating history.csv
  // inside it fails.
  std::filesystem::permissions(folder, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec |
                                           std::filesystem::perms::group_read | std::filesystem::perms::group_exec |
                                           std::filesystem::perms::others_read | std::filesystem::perms::others_exec);
  // Root ignores permission bits, so this thread's file-system user and group are switched to
  // 65534; main switches them back to 0 before it cleans up.
  if (geteuid() == 0) {
    setfsgid(65534);
    setfsuid(65534);
  }
}

// Loads the sample, takes the page's own history export as the expected text, then chooses Export
// History as CSV. The save picker from main records the suggested name and answers with
// run.output.
void check_save(Run& run, WebKitWebView* web_view) {
  const bool read_only = run.scenario == "save-read-only";
  const auto folder = run.scratch / (read_only ? "read-only" : "records");
  std::filesystem::create_directories(folder);
  // Opening the scratch folder to everyone lets the switched file-system user reach the folder
  // inside it, so that the only refusal comes from that folder itself.
  std::filesystem::permissions(run.scratch, std::filesystem::perms::all, std::filesystem::perm_options::add);
  run.output = folder / "history.csv";
  run.checks.expect(load_sample(web_view), "the sample did not load");
  // Read before the save so the written file can be compared with it byte for byte; it is expected
  // to be an object with a text member.
  const json expected = evaluate(web_view, "window.__QUORVANE_INTERNALS__.historyFile()");
  if (read_only) make_read_only(folder);
  choose("export-history-csv");
  run.checks.expect(run_until([&] { return run.suggested_name.has_value(); }, 30), "no save dialog was asked for");
  run.checks.expect(run.suggested_name == "Battery history 2026-11-20 to 2026-12-11.csv",
                    "the dialog offers " + run.suggested_name.value_or("(nothing)"));
  if (read_only) {
    std::optional<std::pair<std::string, std::string>> failure;
    // failure is assigned inside the predicate, so the texts kept are those from the poll that
    // found the dialog.
    run.checks.expect(run_until([&] { return (failure = shown_failure()).has_value(); }, 30), "no error was shown");
    if (failure) {
      run.checks.expect(failure->first == "The history could not be saved.", "the error reads " + failure->first);
      run.checks.expect(failure->second == "You may not save files in the folder \u201c" + folder.string() + "\u201d.",
                        "the error explains " + failure->second);
    }
    // Nothing at all, not even a partial file, may be left in the read-only folder.
    run.checks.expect(names_in(folder).empty(), "the read-only folder holds something");
    return;
  }
  run.checks.expect(run_until([&] { return std::filesystem::exists(run.output); }, 30), "no file was written");
  const std::string text = file_text(run.output);
  // Only the first 300 characters of a mismatching file go into the message.
  run.checks.expect(expected.is_object() && text == expected.value("text", std::string("(none)")),
                    "the file is not the page's history:\n" + text.substr(0, 300));
  // rfind starting at position 0 tests whether the text begins with the CSV header.
  run.checks.expect(text.rfind("Log date,Battery health (Reported) (%),", 0) == 0, "the file starts " + text.substr(0, 60));
  // 22 newlines match the sample's 21 logs if there is one header line and then one line per log.
  run.checks.expect(std::count(text.begin(), text.end(), '\n') == 22, "the file has not 22 lines");
  // No temporary or extra file may be left beside history.csv.
  run.checks.expect(names_in(folder) == std::vector<std::string>{"history.csv"}, "the folder holds more than the file");
}

}  // namespace

// Checks the arguments, makes the scratch folder, installs hooks that answer the folder, save and
// print requests without dialogs, and runs the product start-up. The checks run from an idle
// callback after the first page load and then quit the application, and main reports once
// run_application returns.
int main(int argc, char** argv) {
  const std::string usage = "usage: export_probe entries|print a4|print letter|save|save-read-only [file.pdf]\n";
  if (argc < 2) {
    std::cerr << usage;
    // Status 2 means bad arguments; 1 is kept for failed checks.
    return 2;
  }
  Run run;
  run.scenario = argv[1];
  if (run.scenario == "print") {
    if (argc < 3 || (std::string(argv[2]) != "a4" && std::string(argv[2]) != "letter")) {
      std::cerr << usage;
      return 2;
    }
    run.paper = argv[2];
  } else if (run.scenario != "entries" && run.scenario != "save" && run.scenario != "save-read-only") {
    std::cerr << usage;
    return 2;
  }
  run.scratch = quorvane::gtk::GCharPtr(g_dir_make_tmp("quorvane-export-XXXXXX", nullptr)).get();
  // An explicit PDF path is made absolute because it becomes a file URI in the print settings;
  // check_save replaces the default with its own CSV path.
  run.output = run.scenario == "print" && argc > 3 ? std::filesystem::absolute(argv[3]) : run.scratch / "report.pdf";

  quorvane::gtk::GtkShell shell;
  shell.set_folder_picker([](GtkWindow*, auto done) { done(std::filesystem::path(QUORVANE_SOURCE_DIR) / "samples/iphone"); });
  shell.set_save_picker([&run](GtkWindow*, const std::string& suggested, auto done) {
    run.suggested_name = suggested;
    done(run.output);
  });
  // Prints to a file at run.output, using GTK's Print to File printer and the PDF format, with the
  // chosen paper and its default margins. No print dialog is shown.
  shell.set_print_runner([&run](WebKitPrintOperation* operation, GtkWindow*) {
    const quorvane::gtk::GObjectPtr<GtkPrintSettings> settings(gtk_print_settings_new());
    gtk_print_settings_set_printer(settings.get(), "Print to File");
    gtk_print_settings_set(settings.get(), GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
    // The output setting takes a URI, not a path.
    const quorvane::gtk::GCharPtr uri(g_filename_to_uri(run.output.c_str(), nullptr, nullptr));
    gtk_print_settings_set(settings.get(), GTK_PRINT_SETTINGS_OUTPUT_URI, uri.get());
    const quorvane::gtk::GObjectPtr<GtkPageSetup> page(gtk_page_setup_new());
    const quorvane::gtk::GtkPaperSizePtr paper(
        gtk_paper_size_new(run.paper == "a4" ? GTK_PAPER_NAME_A4 : GTK_PAPER_NAME_LETTER));
    gtk_page_setup_set_paper_size_and_default_margins(page.get(), paper.get());
    gtk_print_settings_set_paper_size(settings.get(), paper.get());
    webkit_print_operation_set_print_settings(operation, settings.get());
    webkit_print_operation_set_page_setup(operation, page.get());
    webkit_print_operation_print(operation);
    return true;
  });
  // run is reached through object data because the idle callback is a plain function with a single
  // data slot, and that slot carries the web view.
  shell.on_page_loaded([&run](GtkWindow*, WebKitWebView* web_view) {
    if (run.started) return;
    run.started = true;
    g_object_set_data(G_OBJECT(web_view), "run", &run);
    // The checks run on idle, outside the load callback, and wait through run_until between steps.
    g_idle_add_once(+[](gpointer data) {
      auto* web_view = static_cast<WebKitWebView*>(data);
      auto& run = *static_cast<Run*>(g_object_get_data(G_OBJECT(web_view), "run"));
      if (run.scenario == "entries") check_entries(run, web_view);
      if (run.scenario == "print") check_print(run, web_view);
      if (run.scenario == "save" || run.scenario == "save-read-only") check_save(run, web_view);
      run.finished = true;
      // Quitting makes run_application return, whether the checks passed or failed.
      g_application_quit(g_application_get_default());
    }, web_view);
  });
  const int status = quorvane::run_application(shell, quorvane::product_hooks(), std::cerr);
  // Restoring root's file-system user and group lets the cleanup enter and remove the read-only
  // folder.
  if (geteuid() == 0) {
    setfsuid(0);
    setfsgid(0);
  }
  std::error_code ignored;
  // Owner access is added to every folder so remove_all can enter and empty the read-only ones;
  // errors are ignored here.
  std::filesystem::permissions(run.scratch, std::filesystem::perms::all, std::filesystem::perm_options::add, ignored);
  for (const auto& entry : std::filesystem::recursive_directory_iterator(run.scratch, ignored)) {
    if (entry.is_directory()) std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                                           std::filesystem::perm_options::add, ignored);
  }
  std::filesystem::remove_all(run.scratch, ignored);
  // A run that never reached the end of its checks counts as failed, and so does a non-zero status
  // from start-up.
  if (!run.finished) run.checks.expect(false, "the application ended before the checks ran");
  if (status != 0) run.checks.expect(false, "start-up ended with status " + std::to_string(status));
  if (!run.checks.failures.empty()) {
    for (const auto& failure : run.checks.failures) std::cerr << "FAILED " << run.scenario << ": " << failure << '\n';
    return 1;
  }
  std::cout << "passed: " << run.scenario << ' ' << run.paper << '\n';
  return 0;
}
