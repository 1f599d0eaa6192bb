#include "app/analytics_logs.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>

#include "temp_folder.hpp"

namespace quorvane {
namespace {

using testing::TempFolder;

TEST(AnalyticsFileName, AcceptsOnlyThePrefixWithAnAnalyticsEnding) {
  const struct {
    std::string_view name;
    bool passes;
  } cases[] = {
      {"Analytics-Day1.ips.ca.synced", true},
      {"ANALYTICS-X.LOG", true},
      {"analytics-.log", true},
      {"analytics-.ips", true},
      {"Analytics-2024-05-01-093012.core_analytics", true},
      {"analytics-1.ips", true},
      {"analytics-", false},
      {"analytics.log", false},
      {"x-analytics-1.ips", false},
      {"analytics-1.ips.ca", false},
      {"analytics-1.json", false},
      {"analytics-log", false},
      {"analytics-1.log ", false},
      {" analytics-1.log", false},
      {"ANALYTİCS-1.log", false},  // a non-ASCII letter is not lower-cased
      {"analytics-\xff.log", false},  // not valid UTF-8
      {"analytics-\xc3\xa9.log", true},
  };
  for (const auto& [name, passes] : cases) {
    EXPECT_EQ(is_analytics_file_name(name), passes) << name;
  }
}

class CollectAnalytics : public ::testing::Test {
 protected:
  TempFolder reports;
  TempFolder retired;
  AnalyticsFolders folders() const { return {reports.path(), retired.path()}; }
};

TEST_F(CollectAnalytics, ReadsMatchingFilesWholeAndUnchanged) {
  const std::string text = "\xEF\xBB\xBF{\"timestamp\":\"2024-05-01 09:30:12 +0200\"}\r\n{\"a\":1}  \r\n";
  reports.write("Analytics-2024-05-01.ips.ca.synced", text);
  reports.write("notes.txt", "not a log");
  const auto result = read_macos_analytics_logs(folders());
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(result.value(), std::vector<std::string>{text});
}

TEST_F(CollectAnalytics, ReportsFolderComesBeforeRetired) {
  reports.write("analytics-a.log", "main");
  retired.write("analytics-b.log", "retired");
  const auto result = read_macos_analytics_logs(folders());
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(result.value(), (std::vector<std::string>{"main", "retired"}));
}

TEST_F(CollectAnalytics, OnlyRetiredFilledIsASuccess) {
  retired.write("analytics-b.ips", "retired");
  const auto result = read_macos_analytics_logs(folders());
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(result.value(), std::vector<std::string>{"retired"});
}

TEST_F(CollectAnalytics, NeitherFolderExistingGivesTheErrorText) {
  const auto result = read_macos_analytics_logs({reports.path() / "missing", retired.path() / "missing"});
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().description,
            "No Apple Analytics logs found in /Library/Logs/DiagnosticReports. Make sure Share Mac Analytics "
            "is enabled in System Settings.");
}

TEST_F(CollectAnalytics, FilesInSubFoldersAreNotRead) {
  reports.write("nested/analytics-a.log", "nested");
  reports.write("analytics-folder.log/analytics-b.log", "inside a folder named like a log");
  const auto result = read_macos_analytics_logs(folders());
  EXPECT_FALSE(result.ok());
}

TEST_F(CollectAnalytics, LinksAreFollowedToFilesOnly) {
  const auto target = reports.write("real/target.txt", "through the link");
  std::filesystem::create_directories(reports.path() / "real-folder");
  std::filesystem::create_symlink(target, reports.path() / "analytics-linked.log");
  std::filesystem::create_directory_symlink(reports.path() / "real-folder", reports.path() / "analytics-dir.log");
  std::filesystem::create_symlink(reports.path() / "gone", reports.path() / "analytics-dangling.log");
  const auto result = read_macos_analytics_logs(folders());
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(result.value(), std::vector<std::string>{"through the link"});
}

TEST_F(CollectAnalytics, InvalidUtf8ContentIsSkippedSilently) {
  reports.write("analytics-bad.log", "{\"a\":\"\xC3\x28\"}\n");
  auto only_bad = read_macos_analytics_logs(folders());
  ASSERT_FALSE(only_bad.ok());
  EXPECT_EQ(only_bad.error().description, no_analytics_logs_error);

  reports.write("analytics-good.log", "caf\xC3\xA9\n");
  const auto result = read_macos_analytics_logs(folders());
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(result.value(), std::vector<std::string>{"caf\xC3\xA9\n"});
}

TEST_F(CollectAnalytics, AnEmptyFileGivesAnEmptyText) {
  reports.write("analytics-empty.log", "");
  const auto result = read_macos_analytics_logs(folders());
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(result.value(), std::vector<std::string>{""});
}

TEST_F(CollectAnalytics, UnreadableFilesAndNamesThatAreNotUtf8AreSkipped) {
  reports.write("analytics-\xff.log", "bad name");
  const auto locked = reports.write("analytics-locked.log", "locked");
  std::filesystem::permissions(locked, std::filesystem::perms::none);
  const bool root_reads_anyway = access(locked.c_str(), R_OK) == 0;
  reports.write("analytics-ok.log", "ok");
  const auto result = read_macos_analytics_logs(folders());
  ASSERT_TRUE(result.ok());
  auto texts = result.value();
  std::ranges::sort(texts);
  if (root_reads_anyway) {
    EXPECT_EQ(texts, (std::vector<std::string>{"locked", "ok"}));
  } else {
    EXPECT_EQ(texts, std::vector<std::string>{"ok"});
  }
}

TEST_F(CollectAnalytics, AFolderThatCannotBeListedAddsNothing) {
  retired.write("analytics-b.log", "retired");
  const auto file_as_folder = reports.write("plain-file", "x");
  const auto result = read_macos_analytics_logs({file_as_folder, retired.path()});
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(result.value(), std::vector<std::string>{"retired"});
}

TEST_F(CollectAnalytics, LargeFilesAreReadWhole) {
  std::string big(100u * 1024u * 1024u, 'a');
  big.back() = '\n';
  reports.write("analytics-big.core_analytics", big);
  reports.write("ANALYTICS-binary.ips", std::string("\x00\x01\xfe\xff", 4));
  const auto result = read_macos_analytics_logs(folders());
  ASSERT_TRUE(result.ok());
  ASSERT_EQ(result.value().size(), 1u);
  EXPECT_EQ(result.value().front().size(), big.size());
}

TEST(SystemFolders, AreTheMacDiagnosticReportsFolders) {
  const auto folders = system_analytics_folders();
  EXPECT_EQ(folders.reports, "/Library/Logs/DiagnosticReports");
  EXPECT_EQ(folders.retired, "/Library/Logs/DiagnosticReports/Retired");
}

}  // namespace
}  // namespace quorvane
