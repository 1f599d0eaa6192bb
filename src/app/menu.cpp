/*
 * Maps each predefined menu role to the Mac-style key equivalent that comes with it, and names
 * which kind of entry a MenuEntry holds by the alternative inside its variant.
 */
#include "app/menu.hpp"

namespace quorvane {
namespace {

constexpr KeyEquivalent command(char key) { return {.command = true, .key = key}; }

}  // namespace

std::optional<KeyEquivalent> key_equivalent(MenuRole role) {
  switch (role) {
    case MenuRole::Hide: return command('h');
    // Only Hide Others, Redo and Toggle Full Screen add a second modifier to Command; every other
    // shortcut is Command with one key.
    case MenuRole::HideOthers: return KeyEquivalent{.command = true, .option = true, .key = 'h'};
    case MenuRole::Quit: return command('q');
    case MenuRole::CloseWindow: return command('w');
    case MenuRole::Undo: return command('z');
    case MenuRole::Redo: return KeyEquivalent{.command = true, .shift = true, .key = 'z'};
    case MenuRole::Cut: return command('x');
    case MenuRole::Copy: return command('c');
    case MenuRole::Paste: return command('v');
    case MenuRole::SelectAll: return command('a');
    case MenuRole::ToggleFullScreen: return KeyEquivalent{.command = true, .control = true, .key = 'f'};
    case MenuRole::Minimize: return command('m');
    case MenuRole::ActualSize: return command('0');
    case MenuRole::ZoomIn: return command('+');
    case MenuRole::ZoomOut: return command('-');
    // These roles come with no key equivalent, and neither does a separator.
    case MenuRole::About:
    case MenuRole::Services:
    case MenuRole::Zoom:
    case MenuRole::Separator: return std::nullopt;
  }
  // Reached only for a value outside the listed enumerators.
  return std::nullopt;
}

// std::visit calls the overload that matches the alternative held. Adding an alternative to
// MenuEntry without an overload here stops the build, so the two lists cannot drift apart.
MenuEntryKind kind_of(const MenuEntry& entry) {
  struct Kind {
    MenuEntryKind operator()(const MenuItem&) const { return MenuEntryKind::Item; }
    MenuEntryKind operator()(const Submenu&) const { return MenuEntryKind::Submenu; }
    MenuEntryKind operator()(const PredefinedEntry&) const { return MenuEntryKind::Predefined; }
    MenuEntryKind operator()(const CheckItem&) const { return MenuEntryKind::Check; }
    MenuEntryKind operator()(const IconItem&) const { return MenuEntryKind::Icon; }
    MenuEntryKind operator()(const PageEntry&) const { return MenuEntryKind::Page; }
  };
  return std::visit(Kind{}, entry.value);
}

}  // namespace quorvane
