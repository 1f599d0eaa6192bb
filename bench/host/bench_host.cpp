// The benchmark's host: the real GTK shell, page and bridge, driven for timing
// under a display (bench/suites/ start Xvfb for it). Each mode prints one JSON
// object per line on the standard output; anything that goes wrong goes to
// the standard error stream with exit status 1.
//
//   quorvane_bench_host folder-load FOLDER ROUNDS PAGE_TIMING_JS
//       the folder chooser answers FOLDER; every round times a folder load
//       from the change event to both charts painted, and reading the same
//       files' texts in the page, in turns; the load's line also carries the
//       wall-clock time of the chooser's answer. After each round the host
//       prints a pause line and waits for a line on its standard input, so
//       that the caller can measure beside it while the app is idle
//   quorvane_bench_host read-variants FOLDER ROUNDS PAGE_TIMING_JS
//       after one folder load, every round reads the same files in the page
//       in several ways (one at a time or several in flight, as text or as
//       bytes decoded in the page)
//   quorvane_bench_host mac-load REPORTS_FOLDER ROUNDS PAGE_TIMING_JS
//       the dispatcher reads REPORTS_FOLDER and its Retired folder; every
//       round times a Mac load through the real bridge, split into the host's
//       work, the bridge and the page's work
//   quorvane_bench_host startup
//       the product's start-up; prints the monotonic clock (the clock of
//       CLOCK_MONOTONIC, which Node's hrtime also reads) when the page's
//       first command reaches the dispatcher, then quits

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/analytics_logs.hpp"
#include "app/commands.hpp"
#include "app/product.hpp"
#include "shell/startup.hpp"
#include "shell/shell.hpp"
#include "shell/gtk/gtk_shell.hpp"
#include "page_script.hpp"

namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

double milliseconds(Clock::duration span) { return std::chrono::duration<double, std::milli>(span).count(); }

void emit(const json& line) {
  std::cout << line.dump() << '\n';
  std::cout.flush();
}

// One step of a run: a script run in the page as the body of an async
// function, whose result arrives as JSON; or, with no script, native work.
struct Step {
  std::string script;
  std::function<void(const json& result)> then;
};

// Runs the steps one after the other once the page has started, and quits the
// application at the end or at the first failure.
class Driver {
 public:
  void add(Step step) { steps_.push_back(std::move(step)); }

  void start(WebKitWebView* web_view) {
    if (web_view_ != nullptr) return;
    web_view_ = web_view;
    next();
  }

  void fail(const std::string& message) {
    if (failure_) return;
    failure_ = message;
    g_application_quit(g_application_get_default());
  }

  [[nodiscard]] const std::optional<std::string>& failure() const { return failure_; }
  [[nodiscard]] bool finished() const { return index_ >= steps_.size(); }

 private:
  void next() {
    if (failure_) return;
    if (index_ >= steps_.size()) {
      g_application_quit(g_application_get_default());
      return;
    }
    const Step& step = steps_[index_];
    if (step.script.empty()) return conclude(json());
    quorvane::testing::call_page_script(web_view_, step.script, [this](const json& result, const std::string& failure) {
      if (!failure.empty()) return fail("step " + std::to_string(index_) + ": " + failure);
      conclude(result);
    });
  }

  void conclude(const json& result) {
    try {
      steps_[index_].then(result);
    } catch (const std::exception& error) {
      return fail("step " + std::to_string(index_) + ": " + error.what());
    }
    ++index_;
    next();
  }

  std::vector<Step> steps_;
  std::size_t index_ = 0;
  WebKitWebView* web_view_ = nullptr;
  std::optional<std::string> failure_;
};

std::string read_file(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

Step install_page_timing(const std::string& source) {
  return {source + "\nreturn typeof window.__quorvaneBench;", [](const json& type) {
            if (type != "object") throw std::runtime_error("the page timing script did not install itself");
          }};
}

// The wall clock in milliseconds since 1970, the clock the page's
// performance.timeOrigin counts from.
double epoch_ms() {
  return std::chrono::duration<double, std::milli>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Prints a pause line and waits for the caller's go-ahead on the standard
// input (or its end). The app stands still meanwhile, which is the point.
Step pause_step(int round) {
  return {"", [round](const json&) {
            emit({{"kind", "pause"}, {"round", round}});
            std::string line;
            std::getline(std::cin, line);
          }};
}

// Folder loads through the native folder chooser, against reading the same
// files in the page. The first round warms up and is reported as such; then
// the two alternate which goes first, so that both see the same load.
// `answered` is when the chooser last answered, on the wall clock.
void folder_load_steps(Driver& driver, int rounds, const double& answered) {
  const std::string load =
      "const done = window.__quorvaneBench.folderLoad();"
      "document.getElementById('open-folder').click();"
      "return await done;";
  const std::string read = "return await window.__quorvaneBench.readOnly();";
  for (int round = 0; round <= rounds; ++round) {
    const bool load_first = round == 0 || round % 2 == 1;
    auto report = [round, &answered](const char* what) {
      return [round, what, &answered](const json& result) {
        emit({{"kind", what}, {"round", round}, {"warmup", round == 0}, {"result", result},
              {"answered_epoch_ms", answered}});
      };
    };
    if (load_first) {
      driver.add({load, report("folder-load")});
      driver.add({read, report("read-only")});
    } else {
      driver.add({read, report("read-only")});
      driver.add({load, report("folder-load")});
    }
    driver.add(pause_step(round));
  }
}

// One folder load, then the same files read in the page in several ways per
// round, to show where a load's reading time goes.
void read_variants_steps(Driver& driver, int rounds) {
  driver.add({"const done = window.__quorvaneBench.folderLoad();"
              "document.getElementById('open-folder').click();"
              "return await done;",
              [](const json& result) { emit({{"kind", "folder-load"}, {"result", result}}); }});
  const std::vector<std::string> variants = {
      "{ahead: 1, via: 'text'}", "{ahead: 6, via: 'text'}",        "{ahead: 16, via: 'text'}",
      "{ahead: 1, via: 'arrayBuffer'}", "{ahead: 6, via: 'arrayBuffer'}",
  };
  for (int round = 0; round <= rounds; ++round) {
    for (const auto& variant : variants) {
      driver.add({"return await window.__quorvaneBench.readOnly(" + variant + ");", [round](const json& result) {
                    emit({{"kind", "read-variant"}, {"round", round}, {"warmup", round == 0}, {"result", result}});
                  }});
    }
  }
}

// The host process's resident memory from /proc/self/status, in bytes: the
// current size (VmRSS) or the peak since it was last reset (VmHWM).
std::size_t resident_bytes(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field + ":", 0) == 0) return static_cast<std::size_t>(std::stoull(line.substr(field.size() + 1))) * 1024;
  }
  throw std::runtime_error("/proc/self/status has no " + field);
}

// Starts a new peak: Linux resets VmHWM to the current resident size.
void reset_peak_memory() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  if (!clear.flush()) throw std::runtime_error("cannot reset the peak resident size");
}

// What the host saw of one read_macos_analytics_logs command.
struct HostTimes {
  double dispatch_ms = 0;  // from the command's arrival to the dispatcher's reply
  double send_ms = 0;      // the bridge's share in the host: envelope, script value, sending
  std::size_t payload_bytes = 0;
  int commands = 0;
};

// Mac loads through the real bridge. Each round first times collecting the
// texts alone (what reading the files costs, without building any reply),
// then a whole load from the button press to both charts painted.
void mac_load_steps(Driver& driver, int rounds, const quorvane::AnalyticsFolders& folders, HostTimes& host) {
  for (int round = 0; round <= rounds; ++round) {
    auto collected = std::make_shared<json>();
    driver.add({"", [&folders, collected](const json&) {
                  const auto started = Clock::now();
                  const auto texts = quorvane::read_macos_analytics_logs(folders);
                  const double spent = milliseconds(Clock::now() - started);
                  if (!texts) throw std::runtime_error(texts.error().description);
                  std::size_t bytes = 0;
                  for (const auto& text : texts.value()) bytes += text.size();
                  *collected = {{"collect_ms", spent}, {"logs", texts.value().size()}, {"bytes", bytes}};
                }});
    auto resident_before = std::make_shared<std::size_t>(0);
    driver.add({"", [&host, resident_before](const json&) {
                  host = HostTimes{};
                  reset_peak_memory();
                  *resident_before = resident_bytes("VmRSS");
                }});
    driver.add({"return await window.__quorvaneBench.macLoad();", [round, &host, collected, resident_before](const json& page) {
                  const std::size_t peak = resident_bytes("VmHWM");
                  if (host.commands != 1) throw std::runtime_error("the load sent " + std::to_string(host.commands) +
                                                                   " read commands, not one");
                  emit({{"kind", "mac-load"},
                        {"round", round},
                        {"warmup", round == 0},
                        {"collect", *collected},
                        {"host", {{"dispatch_ms", host.dispatch_ms}, {"send_ms", host.send_ms},
                                  {"payload_bytes", host.payload_bytes},
                                  {"resident_before", *resident_before}, {"resident_peak", peak}}},
                        {"page", page}});
                }});
  }
}

quorvane::CommandHandler timed(quorvane::CommandDispatcher dispatcher, HostTimes& host) {
  return [dispatcher = std::move(dispatcher), &host](std::string_view name, const quorvane::ReplySender& reply) {
    if (name != "read_macos_analytics_logs") return dispatcher(name, reply);
    ++host.commands;
    const auto arrived = Clock::now();
    return dispatcher(name, [&](quorvane::CommandReply answer) {
      const auto answered = Clock::now();
      host.dispatch_ms = milliseconds(answered - arrived);
      host.payload_bytes = answer.text().size();
      reply(std::move(answer));
      host.send_ms = milliseconds(Clock::now() - answered);
    });
  };
}

long long monotonic_ns() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec;
}

// The product's own start-up, hooks and configuration, with the dispatcher
// wrapped to note the first command: the entry module sends it as soon as it
// runs.
int startup() {
  quorvane::gtk::GtkShell shell;
  auto hooks = quorvane::product_hooks();
  hooks.dispatch_command = [dispatch = std::move(hooks.dispatch_command), noted = false](
                               std::string_view name, const quorvane::ReplySender& reply) mutable {
    if (!noted) {
      noted = true;
      emit({{"kind", "startup"}, {"first_command", std::string(name)}, {"monotonic_ns", monotonic_ns()}});
      g_idle_add_once([](gpointer) { g_application_quit(g_application_get_default()); }, nullptr);
    }
    return dispatch(name, reply);
  };
  return quorvane::run_application(shell, std::move(hooks), std::cerr);
}

int usage() {
  std::cerr << "usage: quorvane_bench_host folder-load FOLDER ROUNDS PAGE_TIMING_JS\n"
               "       quorvane_bench_host read-variants FOLDER ROUNDS PAGE_TIMING_JS\n"
               "       quorvane_bench_host mac-load REPORTS_FOLDER ROUNDS PAGE_TIMING_JS\n"
               "       quorvane_bench_host startup\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  const std::string mode = argv[1];
  if (mode == "startup") return argc == 2 ? startup() : usage();
  if ((mode != "folder-load" && mode != "read-variants" && mode != "mac-load") || argc != 5) return usage();

  const std::filesystem::path folder = argv[2];
  const int rounds = std::atoi(argv[3]);
  if (rounds < 1) return usage();
  std::string timing;
  try {
    timing = read_file(argv[4]);
  } catch (const std::exception& error) {
    std::cerr << error.what() << '\n';
    return 1;
  }

  quorvane::gtk::GtkShell shell;
  Driver driver;
  HostTimes host;
  const quorvane::AnalyticsFolders folders{folder, folder / "Retired"};
  driver.add(install_page_timing(timing));
  double answered = 0;
  if (mode == "folder-load" || mode == "read-variants") {
    shell.set_folder_picker([folder, &answered](GtkWindow*, auto done) {
      answered = epoch_ms();
      done(folder);
    });
    if (mode == "folder-load") folder_load_steps(driver, rounds, answered);
    else read_variants_steps(driver, rounds);
  } else {
    mac_load_steps(driver, rounds, folders, host);
  }
  shell.on_command(timed(quorvane::CommandDispatcher(folders), host));
  shell.on_page_loaded([&driver](GtkWindow*, WebKitWebView* web_view) {
    // Let the entry module start and send its first command before driving it.
    g_timeout_add_once(
        300, [](gpointer data) {
          auto* pair = static_cast<std::pair<Driver*, WebKitWebView*>*>(data);
          pair->first->start(pair->second);
          delete pair;
        },
        new std::pair<Driver*, WebKitWebView*>(&driver, web_view));
  });
  // A watchdog, so that a page that never answers ends the run.
  g_timeout_add_seconds(
      60 + 120 * static_cast<guint>(rounds + 1),
      [](gpointer data) -> gboolean {
        static_cast<Driver*>(data)->fail("timed out");
        return G_SOURCE_REMOVE;
      },
      &driver);

  const auto run = shell.run(quorvane::product_config());
  if (!run) {
    std::cerr << "the shell failed: " << run.error().description << '\n';
    return 1;
  }
  if (driver.failure()) {
    std::cerr << "bench host, " << mode << ": " << *driver.failure() << '\n';
    return 1;
  }
  if (!driver.finished()) {
    std::cerr << "bench host, " << mode << ": the window closed before the run ended\n";
    return 1;
  }
  emit({{"kind", "done"}});
  return 0;
}
