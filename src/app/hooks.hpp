#pragma once

// What the application hands its window shell: the configuration the shell
// opens it with and the three hooks the shell calls back. Only records and
// function types live here; the shell interface (src/shell) is built on them,
// and nothing in src/app knows any shell.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app/assets.hpp"
#include "app/command_reply.hpp"
#include "app/identity.hpp"
#include "app/menu.hpp"
#include "app/result.hpp"
#include "app/window_record.hpp"

namespace quorvane {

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

// The three hooks an application registers on its shell.
struct AppHooks {
  MenuBuilder build_menu;
  MenuEventListener on_menu_event;
  CommandHandler dispatch_command;
};

// Everything the shell needs to open the application, fixed at build time.
struct ShellConfig {
  AppIdentity identity;
  WindowRecord main_window;
  const AssetTable* assets = nullptr;
  std::span<const std::uint8_t> default_window_icon_png;
  PackagingConfig packaging;
};

}  // namespace quorvane
