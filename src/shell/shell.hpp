#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app/assets.hpp"
#include "app/commands.hpp"
#include "app/identity.hpp"
#include "app/menu.hpp"
#include "app/result.hpp"
#include "app/window_record.hpp"

namespace quorvane::shell {

// Settings of the application's package that the About panel may show.
struct PackagingConfig {
  std::optional<std::string> copyright;
};

// What every hook is told about the running application.
struct AppHandle {
  std::string_view product_name;
  std::string_view package_version;
  PackagingConfig packaging;
  std::span<const std::uint8_t> default_window_icon_png;
};

// A menu event reported by the shell: the id of the chosen entry.
struct MenuEvent {
  std::string id;
};

using MenuBuilder = std::function<Result<Menu>(const AppHandle&)>;
using MenuEventListener = std::function<void(const AppHandle&, const MenuEvent&)>;
using CommandHandler = std::function<bool(std::string_view name, const ReplySender& reply)>;

// Everything the shell needs to open the application, fixed at build time.
struct ShellConfig {
  AppIdentity identity;
  WindowRecord main_window;
  const AssetTable* assets = nullptr;
  std::span<const std::uint8_t> default_window_icon_png;
  PackagingConfig packaging;
};

// A desktop window shell with an embedded web view. One backend per platform
// implements it; the core only registers hooks and calls run().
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
