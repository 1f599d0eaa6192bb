/*
 * Tests the application menu builder against ModelMenuFacility, an in-memory menu facility, and
 * FakeFacility, which wraps that model, records each call and can refuse one chosen call. The
 * builder takes the facility's standard menu and puts the product name into the leading submenu's
 * title and its About, Hide and Quit entries. It also gives About the About metadata. describe
 * flattens a menu into indented text so whole menus compare as strings. Later tests add page
 * entries to the File menu and check PageState, which decides when those entries are enabled.
 */
#include "app/menu_builder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <sstream>

#include "app/assets.hpp"
#include "app/model_menu_facility.hpp"
#include "app/page_entries.hpp"

namespace quorvane {
namespace {

using enum MenuRole;

// The application as the shell describes it to the menu hook.
AppHandle quorvane_app(std::optional<std::string> copyright = std::nullopt) {
  return {
      .product_name = "Quorvane",
      .package_version = "0.1.0",
      .packaging = {.copyright = std::move(copyright)},
      .default_window_icon_png = default_window_icon_png(),
  };
}

std::string role_name(MenuRole role) {
  static const std::map<MenuRole, std::string> names{
      {About, "About"},       {Services, "Services"},     {Hide, "Hide"},
      {HideOthers, "Hide Others"}, {Quit, "Quit"},        {CloseWindow, "Close Window"},
      {Undo, "Undo"},         {Redo, "Redo"},             {Cut, "Cut"},
      {Copy, "Copy"},         {Paste, "Paste"},           {SelectAll, "Select All"},
      {ToggleFullScreen, "Toggle Full Screen"}, {Minimize, "Minimize"}, {Zoom, "Zoom"},
      {ActualSize, "Actual Size"}, {ZoomIn, "Zoom In"}, {ZoomOut, "Zoom Out"},
      {Separator, "separator"}};
  // at throws for a role missing from the map, which fails the test instead of printing a blank
  // name.
  return names.at(role);
}

// A key equivalent as a Mac menu spells it.
std::string describe(const KeyEquivalent& key) {
  // Modifiers are written in a fixed order, Control, Option, Shift, Command, and the key is
  // upper-cased, so Redo shows as Shift+Command+Z.
  std::string text;
  if (key.control) text += "Control+";
  if (key.option) text += "Option+";
  if (key.shift) text += "Shift+";
  if (key.command) text += "Command+";
  return text + static_cast<char>(std::toupper(static_cast<unsigned char>(key.key)));
}

// One line per entry, indented by depth: what the menu shows, and for a
// predefined entry its role, key equivalent and whether it carries About metadata.
void describe(const std::vector<MenuEntry>& entries, int depth, std::ostream& out) {
  const std::string indent(static_cast<std::size_t>(depth) * 2, ' ');
  for (const auto& entry : entries) {
    // Each alternative of the entry variant gets its own line form; submenus recurse one level
    // deeper, indenting two more spaces.
    if (const auto* submenu = std::get_if<Submenu>(&entry.value)) {
      out << indent << "[" << submenu->title << "]\n";
      describe(submenu->entries, depth + 1, out);
    } else if (const auto* predefined = std::get_if<PredefinedEntry>(&entry.value)) {
      if (predefined->role == Separator) {
        out << indent << "---\n";
        continue;
      }
      out << indent << '"' << predefined->title << "\" (" << role_name(predefined->role) << ")";
      // The key comes from the role through key_equivalent, not from the entry.
      if (const auto key = key_equivalent(predefined->role)) out << ' ' << describe(*key);
      if (predefined->about) out << " +about";
      out << '\n';
    } else if (const auto* item = std::get_if<MenuItem>(&entry.value)) {
      out << indent << "item " << item->id << '\n';
    } else if (const auto* page = std::get_if<PageEntry>(&entry.value)) {
      out << indent << "page \"" << page->title << '"';
      if (page->key) out << ' ' << describe(*page->key);
      out << (page->enabled_when == EnabledWhen::FolderCanOpen ? " while the folder can open" : " while a dashboard shows")
          << '\n';
    } else {
      out << indent << "other\n";
    }
  }
}

std::string describe(const Menu& menu) {
  std::ostringstream out;
  describe(menu.entries, 0, out);
  return out.str();
}

const PredefinedEntry& predefined_at(const Menu& menu, std::size_t submenu, std::size_t position) {
  // get and at throw when the path does not lead to a predefined entry, so a wrong shape fails
  // loudly.
  return std::get<PredefinedEntry>(std::get<Submenu>(menu.entries.at(submenu).value).entries.at(position).value);
}

MenuEntry entry(MenuRole role, std::string title = "standard") {
  // The default title "standard" makes any entry the builder leaves untouched easy to spot in
  // expected titles.
  return MenuEntry{PredefinedEntry{.role = role, .title = std::move(title)}};
}

enum class Operation { StandardMenu, ListEntries, SetSubmenuTitle, RemoveEntry, NewAboutEntry, InsertEntry, SetTitle };

// The model facility, recording every call; it can fail one chosen call, and
// can start from a standard menu of the test's choosing.
class FakeFacility final : public MenuFacility {
 public:
  // When standard is set, standard_menu returns it instead of the model's menu.
  std::optional<Menu> standard;
  // The pair is the operation and which of its calls, counting from 1, returns the error.
  std::optional<std::pair<Operation, int>> fail_at;  // the operation and which of its calls, from 1
  std::vector<Operation> calls;

  Result<Menu> standard_menu() override {
    if (auto failure = record(Operation::StandardMenu)) return *failure;
    return standard ? *standard : model_.standard_menu();
  }
  Result<std::vector<MenuEntryKind>> list_entries(const Menu& menu, const MenuPath& where) override {
    if (auto failure = record(Operation::ListEntries)) return *failure;
    return model_.list_entries(menu, where);
  }
  Result<void> set_submenu_title(Menu& menu, const MenuPath& submenu, std::string title) override {
    if (auto failure = record(Operation::SetSubmenuTitle)) return *failure;
    return model_.set_submenu_title(menu, submenu, std::move(title));
  }
  Result<void> remove_entry(Menu& menu, const MenuPath& where, std::size_t position) override {
    if (auto failure = record(Operation::RemoveEntry)) return *failure;
    return model_.remove_entry(menu, where, position);
  }
  Result<MenuEntry> new_about_entry(std::string title, AboutMetadata metadata) override {
    if (auto failure = record(Operation::NewAboutEntry)) return *failure;
    return model_.new_about_entry(std::move(title), std::move(metadata));
  }
  Result<void> insert_entry(Menu& menu, const MenuPath& where, std::size_t position, MenuEntry entry) override {
    if (auto failure = record(Operation::InsertEntry)) return *failure;
    return model_.insert_entry(menu, where, position, std::move(entry));
  }
  Result<void> set_predefined_title(Menu& menu, const MenuPath& where, std::size_t position,
                                    std::string title) override {
    if (auto failure = record(Operation::SetTitle)) return *failure;
    return model_.set_predefined_title(menu, where, position, std::move(title));
  }

 private:
  // The call is recorded before counting, so the count includes this call, and a refused call
  // still appears in calls.
  std::optional<Error> record(Operation operation) {
    calls.push_back(operation);
    const auto count = std::count(calls.begin(), calls.end(), operation);
    if (fail_at && fail_at->first == operation && fail_at->second == count) {
      // The text carries the operation's number and call count, so tests can rebuild the exact
      // text they expect.
      return Error{"operation " + std::to_string(static_cast<int>(operation)) + " call " + std::to_string(count) +
                   " refused"};
    }
    return std::nullopt;
  }

  // The model reports "quorvane-bin" as the name, so standard titles differ from the product name
  // the builder must put in.
  ModelMenuFacility model_{"quorvane-bin"};
};

TEST(MenuBuilder, TurnsTheStandardMenuIntoTheApplicationMenu) {
  ModelMenuFacility facility("quorvane-bin");
  const auto menu = build_application_menu(facility, quorvane_app());
  ASSERT_TRUE(menu) << menu.error().description;
  // The whole built menu as describe prints it: the leading submenu and its About, Hide and Quit
  // entries carry the product name, and every other entry keeps its standard title and key.
  EXPECT_EQ(describe(menu.value()),
            "[Quorvane]\n"
            "  \"About Quorvane\" (About) +about\n"
            "  ---\n"
            "  \"Services\" (Services)\n"
            "  ---\n"
            "  \"Hide Quorvane\" (Hide) Command+H\n"
            "  \"Hide Others\" (Hide Others) Option+Command+H\n"
            "  ---\n"
            "  \"Quit Quorvane\" (Quit) Command+Q\n"
            "[File]\n"
            "  \"Close Window\" (Close Window) Command+W\n"
            "[Edit]\n"
            "  \"Undo\" (Undo) Command+Z\n"
            "  \"Redo\" (Redo) Shift+Command+Z\n"
            "  ---\n"
            "  \"Cut\" (Cut) Command+X\n"
            "  \"Copy\" (Copy) Command+C\n"
            "  \"Paste\" (Paste) Command+V\n"
            "  \"Select All\" (Select All) Command+A\n"
            "[View]\n"
            "  \"Toggle Full Screen\" (Toggle Full Screen) Control+Command+F\n"
            "  ---\n"
            "  \"Actual Size\" (Actual Size) Command+0\n"
            "  \"Zoom In\" (Zoom In) Command++\n"
            "  \"Zoom Out\" (Zoom Out) Command+-\n"
            "[Window]\n"
            "  \"Minimize\" (Minimize) Command+M\n"
            "  \"Zoom\" (Zoom)\n"
            "  ---\n"
            "  \"Close Window\" (Close Window) Command+W\n"
            "[Help]\n");

  const auto& about = predefined_at(menu.value(), 0, 0).about;
  ASSERT_TRUE(about.has_value());
  const auto icon = default_window_icon_png();
  ASSERT_FALSE(icon.empty());
  AboutMetadata expected;
  expected.name = "Quorvane";
  expected.version = "0.1.0";
  expected.icon_png = std::vector<std::uint8_t>(icon.begin(), icon.end());
  EXPECT_EQ(*about, expected) << "only name, version and icon are filled; no copyright";
}

TEST(MenuBuilder, ChangesOnlyTheTitlesOfTheStandardMenu) {
  ModelMenuFacility facility("quorvane-bin");
  const auto built = build_application_menu(facility, quorvane_app());
  ASSERT_TRUE(built);
  auto standard = facility.standard_menu();
  ASSERT_TRUE(standard);
  // Give the standard menu the builder's titles and About metadata: nothing else may differ.
  Menu expected = standard.value();
  auto& application = std::get<Submenu>(expected.entries[0].value);
  application.title = "Quorvane";
  // Only positions 0, 4 and 7 of the leading submenu and its own title differ from the standard
  // menu.
  auto& about = std::get<PredefinedEntry>(application.entries[0].value);
  about.title = "About Quorvane";
  about.about = about_metadata(quorvane_app());
  std::get<PredefinedEntry>(application.entries[4].value).title = "Hide Quorvane";
  std::get<PredefinedEntry>(application.entries[7].value).title = "Quit Quorvane";
  EXPECT_EQ(built.value(), expected);
}

TEST(MenuBuilder, CopiesAConfiguredCopyrightIntoTheAboutPanel) {
  ModelMenuFacility facility;
  const auto menu = build_application_menu(facility, quorvane_app("© 2024 Quorvane authors"));
  ASSERT_TRUE(menu);
  EXPECT_EQ(predefined_at(menu.value(), 0, 0).about->copyright, "© 2024 Quorvane authors");
}

TEST(MenuBuilder, NamesTheApplicationSubmenuWhateverNameThePlatformReports) {
  for (const std::optional<std::string>& reported :
       {std::optional<std::string>(), std::optional<std::string>(""), std::optional<std::string>("quorvane"),
        std::optional<std::string>("Quorvane"), std::optional<std::string>("battery-dashboard"),
        std::optional<std::string>("Über Tool"), std::optional<std::string>("About")}) {
    SCOPED_TRACE(reported.value_or("(no name)"));
    ModelMenuFacility facility(reported);
    const auto menu = build_application_menu(facility, quorvane_app());
    ASSERT_TRUE(menu) << menu.error().description;
    EXPECT_EQ(std::get<Submenu>(menu.value().entries[0].value).title, "Quorvane");
    EXPECT_EQ(predefined_at(menu.value(), 0, 0).title, "About Quorvane");
    EXPECT_EQ(predefined_at(menu.value(), 0, 4).title, "Hide Quorvane");
    // Hide Others has no name in its title and is left as it was.
    EXPECT_EQ(predefined_at(menu.value(), 0, 5).title, "Hide Others");
    EXPECT_EQ(predefined_at(menu.value(), 0, 7).title, "Quit Quorvane");
  }
}

TEST(MenuBuilder, EndsWithTheFirstErrorOfTheFacility) {
  using enum Operation;
  const std::vector<std::pair<Operation, int>> failures{
      {StandardMenu, 1}, {ListEntries, 1},   {SetSubmenuTitle, 1}, {RemoveEntry, 1}, {NewAboutEntry, 1},
      {InsertEntry, 1},  {ListEntries, 2},   {SetTitle, 1},        {SetTitle, 2}};
  for (const auto& failure : failures) {
    // Traced: the operation's number times ten plus its call count, so the second SetTitle call
    // traces as 62.
    SCOPED_TRACE(static_cast<int>(failure.first) * 10 + failure.second);
    FakeFacility facility;
    facility.fail_at = failure;
    const auto menu = build_application_menu(facility, quorvane_app());
    ASSERT_FALSE(menu);
    EXPECT_EQ(menu.error().description, "operation " + std::to_string(static_cast<int>(failure.first)) + " call " +
                                            std::to_string(failure.second) + " refused");
    // The failing operation is the last call and its count equals the chosen call, so the builder
    // stops at the first error and makes no further calls.
    EXPECT_EQ(facility.calls.back(), failure.first) << "nothing runs after the failure";
    EXPECT_EQ(std::count(facility.calls.begin(), facility.calls.end(), failure.first), failure.second);
  }
}

TEST(MenuBuilder, LeavesAMenuWithoutALeadingSubmenuUnchanged) {
  // An empty menu, one that starts with an item, and one that starts with a predefined entry; none
  // has a leading submenu.
  const std::vector<Menu> menus{
      Menu{},
      Menu{{MenuEntry{MenuItem{.id = "first", .title = "First"}},
            MenuEntry{Submenu{.title = "app", .entries = {entry(About), entry(Separator), entry(Services),
                                                           entry(Separator), entry(Hide)}}}}},
      Menu{{entry(Quit, "Quit app"), MenuEntry{Submenu{.title = "File", .entries = {entry(CloseWindow)}}}}},
  };
  for (const auto& standard : menus) {
    SCOPED_TRACE(describe(standard));
    FakeFacility facility;
    facility.standard = standard;
    const auto menu = build_application_menu(facility, quorvane_app());
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu.value(), standard);
    // After listing the top level and finding no leading submenu, the builder changes nothing and
    // stops.
    EXPECT_EQ(facility.calls, (std::vector<Operation>{Operation::StandardMenu, Operation::ListEntries}));
  }
}

TEST(MenuBuilder, RetitlesPositionsFourAndSevenOnlyWhenTheyHoldPredefinedEntries) {
  const MenuEntry item{MenuItem{.id = "mine", .title = "Mine"}};
  const MenuEntry nested{Submenu{.title = "Nested", .entries = {}}};
  struct Case {
    std::string name;
    std::vector<MenuEntry> entries;
    std::vector<std::string> titles;  // of the application submenu after the build
  };
  // Each case gives the leading submenu's entries and the titles expected after the build.
  // Position 4 gets the Hide title and position 7 the Quit title only if they exist and hold
  // predefined entries, whatever their roles.
  const std::vector<Case> cases{
      {"four entries: too short for either",
       {entry(About), entry(Separator, ""), entry(Hide), entry(Quit)},
       {"About Quorvane", "", "standard", "standard"}},
      {"five entries: position 4 only",
       {entry(About), entry(Separator, ""), entry(Services), entry(Separator, ""), entry(Hide)},
       {"About Quorvane", "", "standard", "", "Hide Quorvane"}},
      {"seven entries: position 4 only, whatever its role",
       {entry(About), entry(Separator, ""), entry(Services), entry(Separator, ""), entry(Copy), entry(Quit),
        entry(Quit)},
       {"About Quorvane", "", "standard", "", "Hide Quorvane", "standard", "standard"}},
      {"eight entries: both",
       {entry(About), entry(Separator, ""), entry(Services), entry(Separator, ""), entry(Hide), entry(HideOthers),
        entry(Separator, ""), entry(Quit)},
       {"About Quorvane", "", "standard", "", "Hide Quorvane", "standard", "", "Quit Quorvane"}},
      {"eight entries, an item of the application's own at 4 and a submenu at 7",
       {entry(About), entry(Separator, ""), entry(Services), entry(Separator, ""), item, entry(HideOthers),
        entry(Separator, ""), nested},
       {"About Quorvane", "", "standard", "", "Mine", "standard", "", "Nested"}},
      {"nine entries: both, the last untouched",
       {entry(About), entry(Separator, ""), entry(Services), entry(Separator, ""), entry(Hide), entry(HideOthers),
        entry(Separator, ""), entry(Quit), entry(Zoom)},
       {"About Quorvane", "", "standard", "", "Hide Quorvane", "standard", "", "Quit Quorvane", "standard"}},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    FakeFacility facility;
    facility.standard = Menu{{MenuEntry{Submenu{.title = "app", .entries = test.entries}}}};
    const auto menu = build_application_menu(facility, quorvane_app());
    ASSERT_TRUE(menu) << menu.error().description;
    const auto& application = std::get<Submenu>(menu.value().entries.at(0).value);
    std::vector<std::string> titles;
    for (const auto& shown : application.entries) {
      // Every alternative of the entry variant has a title, so the generic lambda compiles for all
      // of them.
      std::visit([&](const auto& value) { titles.push_back(value.title); }, shown.value);
    }
    EXPECT_EQ(titles, test.titles);
    // Titles are all that change: roles stay where they were.
    for (std::size_t position = 1; position < application.entries.size(); ++position) {
      EXPECT_EQ(kind_of(application.entries[position]), kind_of(test.entries[position]));
      if (const auto* before = std::get_if<PredefinedEntry>(&test.entries[position].value)) {
        EXPECT_EQ(std::get<PredefinedEntry>(application.entries[position].value).role, before->role);
      }
    }
  }
}

TEST(ModelMenuFacility, TitlesAboutHideAndQuitWithTheReportedNameOrTheBareWord) {
  struct Case {
    std::optional<std::string> reported;
    std::string about, hide, quit, application;
  };
  // The model's standard titles append the reported name; with no name or an empty one they are
  // the bare words and an empty submenu title.
  for (const auto& test : std::vector<Case>{{"quorvane-bin", "About quorvane-bin", "Hide quorvane-bin",
                                             "Quit quorvane-bin", "quorvane-bin"},
                                            {std::nullopt, "About", "Hide", "Quit", ""},
                                            {"", "About", "Hide", "Quit", ""}}) {
    ModelMenuFacility facility(test.reported);
    const auto menu = facility.standard_menu();
    ASSERT_TRUE(menu);
    EXPECT_EQ(std::get<Submenu>(menu.value().entries[0].value).title, test.application);
    EXPECT_EQ(predefined_at(menu.value(), 0, 0).title, test.about);
    EXPECT_EQ(predefined_at(menu.value(), 0, 4).title, test.hide);
    EXPECT_EQ(predefined_at(menu.value(), 0, 7).title, test.quit);
  }
}

TEST(ModelMenuFacility, RefusesPositionsAndKindsThatAreNotThere) {
  ModelMenuFacility facility;
  auto menu = facility.standard_menu().value();
  const Menu untouched = menu;
  std::vector<std::pair<std::string, Result<void>>> outcomes;
  outcomes.emplace_back("list below a predefined entry", [&]() -> Result<void> {
    // Path {0, 0} points at the About entry, which is not a submenu.
    auto listed = facility.list_entries(menu, {0, 0});
    if (!listed) return listed.error();
    return {};
  }());
  outcomes.emplace_back("list past the end", [&]() -> Result<void> {
    // The standard menu has six top-level submenus, so index 6 is one past the end.
    auto listed = facility.list_entries(menu, {6});
    if (!listed) return listed.error();
    return {};
  }());
  outcomes.emplace_back("title the menu itself", facility.set_submenu_title(menu, {}, "x"));
  // File holds only Close Window, so position 1 is past its end; Help at {5} is empty, so
  // inserting at 1 is past it too.
  outcomes.emplace_back("remove past the end", facility.remove_entry(menu, {1}, 1));
  outcomes.emplace_back("insert past the end", facility.insert_entry(menu, {5}, 1, entry(Zoom)));
  outcomes.emplace_back("retitle a submenu as predefined", facility.set_predefined_title(menu, {}, 0, "x"));
  // View holds five entries, so position 5 is past the end; at {} position 0 is a submenu, not a
  // predefined entry.
  outcomes.emplace_back("retitle past the end", facility.set_predefined_title(menu, {3}, 5, "x"));
  for (const auto& [name, outcome] : outcomes) {
    EXPECT_FALSE(outcome) << name;
    if (!outcome) {
      EXPECT_FALSE(outcome.error().description.empty()) << name;
    }
  }
  // A refused call leaves the menu exactly as it was.
  EXPECT_EQ(menu, untouched);
}


TEST(PageEntries, OpenTheFileMenuAndLeaveEverythingElseAsItWas) {
  FakeFacility plain;
  // The builder's menu without page entries, made through the recording fake, is the baseline.
  const auto standard = build_application_menu(plain, quorvane_app());
  ASSERT_TRUE(standard);
  // application_menu_builder returns a callable that builds the menu and adds the page entries in
  // one step.
  const auto menu = application_menu_builder()(quorvane_app());
  ASSERT_TRUE(menu);
  const auto& file = std::get<Submenu>(menu.value().entries.at(1).value);
  EXPECT_EQ(file.title, "File");
  std::ostringstream shown;
  describe(file.entries, 0, shown);
  // Three page entries and a separator go in before Close Window; only Open Folder and Print have
  // keys.
  EXPECT_EQ(shown.str(),
            "page \"Open Folder\u2026\" Command+O while the folder can open\n"
            "page \"Export History as CSV\u2026\" while a dashboard shows\n"
            "page \"Print\u2026\" Command+P while a dashboard shows\n"
            "---\n"
            "\"Close Window\" (Close Window) Command+W\n");
  // Take the additions out again and the menu is the one the builder makes.
  Menu without = menu.value();
  auto& entries = std::get<Submenu>(without.entries.at(1).value).entries;
  // The four added entries are the first four of File, so erasing them must give back the
  // baseline.
  entries.erase(entries.begin(), entries.begin() + 4);
  EXPECT_EQ(describe(without), describe(standard.value()));
  EXPECT_EQ(without, standard.value());
  const auto actions = [&] {
    std::vector<PageAction> found;
    for (const auto& entry : file.entries) {
      if (const auto* page = std::get_if<PageEntry>(&entry.value)) found.push_back(page->action);
    }
    return found;
  }();
  EXPECT_EQ(actions, (std::vector{PageAction::OpenFolder, PageAction::ExportHistoryCsv, PageAction::Print}));
}

TEST(PageEntries, EndWithTheFirstErrorOfTheFacility) {
  for (int call = 1; call <= 4; ++call) {
    SCOPED_TRACE(call);
    FakeFacility facility;
    auto menu = build_application_menu(facility, quorvane_app());
    ASSERT_TRUE(menu);
    // Clearing calls restarts the count, so call refers to the nth insertion made by
    // add_page_entries.
    facility.calls.clear();  // the count of insertions starts again
    facility.fail_at = std::make_pair(Operation::InsertEntry, call);
    const auto added = add_page_entries(facility, menu.value());
    ASSERT_FALSE(added);
    EXPECT_EQ(added.error().description, "operation " + std::to_string(static_cast<int>(Operation::InsertEntry)) +
                                             " call " + std::to_string(call) + " refused");
    // Only insertions are recorded and none follows the refused one, so add_page_entries calls
    // nothing but insert_entry and stops at the first error.
    EXPECT_EQ(facility.calls.size(), static_cast<std::size_t>(call));
  }
}

TEST(PageEntries, LeaveAMenuWithoutAFileMenuAsItIs) {
  FakeFacility facility;
  // The second submenu is titled Edit, so a submenu in that place alone does not count as a File
  // menu.
  Menu menu{{MenuEntry{Submenu{.title = "Quorvane", .entries = {entry(Quit)}}},
             MenuEntry{Submenu{.title = "Edit", .entries = {entry(Copy)}}}}};
  const Menu before = menu;
  ASSERT_TRUE(add_page_entries(facility, menu));
  EXPECT_EQ(menu, before);
  // With no File menu the call succeeds and makes no facility calls.
  EXPECT_TRUE(facility.calls.empty());
}

TEST(PageState, AllowsEachEntryOnlyInItsOwnState) {
  struct Case {
    PageState state;
    bool folder;
    bool dashboard;
  };
  // Each flag enables only its own kind of entry; both flags enable both kinds.
  for (const auto& [state, folder, dashboard] : std::vector<Case>{
           {{}, false, false},
           {{.dashboard_shown = true}, false, true},
           {{.folder_can_open = true}, true, false},
           {{.dashboard_shown = true, .folder_can_open = true}, true, true},
       }) {
    EXPECT_EQ(allows(state, EnabledWhen::FolderCanOpen), folder);
    EXPECT_EQ(allows(state, EnabledWhen::DashboardShown), dashboard);
  }
}

TEST(PageState, IsReadOnlyFromAWholeReport) {
  // Both keys must be present as booleans; key order and extra keys do not matter.
  EXPECT_EQ(page_state_from_json(R"({"dashboardShown":true,"folderCanOpen":false})"),
            (PageState{.dashboard_shown = true, .folder_can_open = false}));
  EXPECT_EQ(page_state_from_json(R"({"folderCanOpen":true,"dashboardShown":false,"more":1})"),
            (PageState{.dashboard_shown = false, .folder_can_open = true}));
  // Empty or malformed text, a non-object, a missing key or a non-boolean value all give no state
  // rather than a partial one.
  for (const char* report : {"", "not json", "[]", "true", R"({"dashboardShown":true})",
                             R"({"dashboardShown":1,"folderCanOpen":true})", R"({"dashboardShown":true,"folderCanOpen":"yes"})"}) {
    EXPECT_EQ(page_state_from_json(report), std::nullopt) << report;
  }
}

}  // namespace
}  // namespace quorvane
