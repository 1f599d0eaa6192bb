#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "app/hooks.hpp"

namespace quorvane::shell {

// A desktop window shell with an embedded web view. One backend per platform
// implements it; it turns the application's records (window record, menu
// model, command replies) into native objects.
class Shell {
 public:
  virtual ~Shell() = default;

  void on_menu(MenuBuilder builder) { menu_builder_ = std::move(builder); }
  void on_menu_event(MenuEventListener listener) { menu_event_listener_ = std::move(listener); }
  void on_command(CommandHandler handler) { command_handler_ = std::move(handler); }

  // Builds and installs the menu, opens the main window and runs the event
  // loop until the application ends. Fails, before the loop starts, when the
  // shell cannot be set up.
  virtual Result<void> run(const ShellConfig& config) = 0;

 protected:
  MenuBuilder menu_builder_;
  MenuEventListener menu_event_listener_;
  CommandHandler command_handler_;
};

// The backend this build was made for (GTK on Linux, AppKit on macOS).
std::unique_ptr<Shell> make_platform_shell();

// The bridge script the shell puts into every page before its scripts run.
std::span<const std::uint8_t> bridge_script();

// The text a page's call gets back for a command no handler took.
std::string command_not_found_text(std::string_view name);

}  // namespace quorvane::shell
