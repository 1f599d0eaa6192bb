/*
 * Tests start-up with a recording shell: run_application is given that shell and the product
 * hooks, and the shell keeps the config it received and whether all three hooks were set. It then
 * calls the menu builder as a real shell would, so a failing hook comes back as start-up's
 * diagnostic and exit status.
 */
#include "shell/shell.hpp"

#include <gtest/gtest.h>

#include <sstream>

#include "app/product.hpp"
#include "shell/startup.hpp"

namespace quorvane {
namespace {

// A shell that records what start-up gave it and runs the menu hook the way a
// real shell does, before its event loop.
class RecordingShell : public shell::Shell {
 public:
  // Calls the menu builder once, with the product name, version, packaging and default icon from
  // the config. It returns the builder's error unchanged, so run_application sees a menu failure
  // as a failed run.
  Result<void> run(const ShellConfig& config) override {
    ++runs;
    seen_config = config;
    // The first test expects all three hooks to be set by the time run is called.
    hooks_registered = menu_builder_ && menu_event_listener_ && command_handler_;
    if (menu_builder_) {
      auto menu = menu_builder_({config.identity.product_name, config.identity.version, config.packaging,
                                 config.default_window_icon_png});
      if (!menu) return menu.error();
    }
    return {};
  }

  int runs = 0;
  bool hooks_registered = false;
  // Filled by run; it stays empty if run_application never reaches the shell.
  std::optional<ShellConfig> seen_config;
};

TEST(Startup, RegistersTheHooksAndRunsTheShellWithTheProductConfig) {
  RecordingShell shell;
  std::ostringstream diagnostics;
  // Zero is the status of a run whose shell succeeded, and a successful start-up writes nothing to
  // the diagnostics stream.
  EXPECT_EQ(run_application(shell, product_hooks(), diagnostics), 0);
  EXPECT_EQ(shell.runs, 1);
  EXPECT_TRUE(shell.hooks_registered);
  EXPECT_EQ(diagnostics.str(), "");

  const auto& config = *shell.seen_config;
  EXPECT_EQ(config.identity.product_name, "Quorvane");
  EXPECT_EQ(config.identity.package_name, "quorvane");
  EXPECT_EQ(config.identity.version, "0.1.0");
  EXPECT_EQ(config.identity.application_id, "org.quorvane.Quorvane");
  const auto& window = config.main_window;
  EXPECT_EQ(window.label, "main");
  EXPECT_EQ(window.title, "Quorvane");
  EXPECT_EQ(window.initial_page, "/index.html");
  EXPECT_EQ(window.inner_size.width, 800);
  EXPECT_EQ(window.inner_size.height, 680);
  EXPECT_EQ(window.min_width, 360);
  EXPECT_FALSE(window.min_height.has_value());
  EXPECT_TRUE(window.resizable && window.closable && window.decorations && window.visible && window.focused);
  EXPECT_FALSE(window.fullscreen || window.maximized);
  // ASSERT stops the test here if assets is null, because the next line dereferences it to look up
  // the initial page.
  ASSERT_NE(config.assets, nullptr);
  EXPECT_NE(config.assets->find(window.initial_page), nullptr);
  EXPECT_FALSE(config.packaging.copyright.has_value());
}

TEST(Startup, AFailingMenuBuilderEndsWithTheDiagnosticAndStatus101) {
  RecordingShell shell;
  std::ostringstream diagnostics;
  auto hooks = product_hooks();
  // Only build_menu is replaced, so the other hooks stay registered and the failure can only come
  // from the builder that RecordingShell::run calls.
  hooks.build_menu = [](const AppHandle&) -> Result<Menu> { return Error{"the menu could not be built"}; };
  // The menu error travels back through run, and run_application turns it into status 101 and one
  // diagnostic line that starts with the product name.
  EXPECT_EQ(run_application(shell, std::move(hooks), diagnostics), 101);
  EXPECT_EQ(diagnostics.str(), "error while running Quorvane: the menu could not be built\n");
}

}  // namespace
}  // namespace quorvane
