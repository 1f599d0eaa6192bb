/*
 * Checks the analytics log reader: which file names count as analytics logs, how
 * read_macos_analytics_logs gathers whole file texts from a reports folder and then a retired
 * folder, and which entries it skips. The skipped entries are unreadable, oversized, linked or
 * non-UTF-8 ones. Each fixture test gets two fresh temporary folders and passes them in place of
 * the system folders, so only test files are read. Lower-level tests call
 * collect_analytics_from_dir and read_analytics_text directly with a byte limit. The last test
 * pins the real Mac folder paths.
 */
#include "app/analytics_logs.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <future>

#include "temp_folder.hpp"

namespace quorvane {
namespace {

using testing::TempFolder;

TEST(AnalyticsFileName, AcceptsOnlyThePrefixWithAnAnalyticsEnding) {
  // The cases show the rule. A name must begin with the prefix in any ASCII case and end exactly
  // in one of the endings with nothing around it. The part between may be empty or any valid
  // UTF-8, but a name that is not UTF-8 fails.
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
    // Streaming the name makes a failing case say which entry it was.
    EXPECT_EQ(is_analytics_file_name(name), passes) << name;
  }
}

// Each test gets its own reports and retired folders; folders() packs them in that order as the
// pair the reader takes.
class CollectAnalytics : public ::testing::Test {
 protected:
  TempFolder reports;
  TempFolder retired;
  AnalyticsFolders folders() const { return {reports.path(), retired.path()}; }
};

TEST_F(CollectAnalytics, ReadsMatchingFilesWholeAndUnchanged) {
  // The text has leading marker bytes, CRLF endings and trailing spaces, and must come back byte
  // for byte, so the reader may not strip or convert anything; notes.txt does not match and adds
  // nothing.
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
  // Texts from the reports folder come first, then those from the retired folder.
  EXPECT_EQ(result.value(), (std::vector<std::string>{"main", "retired"}));
}

TEST_F(CollectAnalytics, OnlyRetiredFilledIsASuccess) {
  // An empty reports folder is not an error as long as the retired one yields a text.
  retired.write("analytics-b.ips", "retired");
  const auto result = read_macos_analytics_logs(folders());
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(result.value(), std::vector<std::string>{"retired"});
}

TEST_F(CollectAnalytics, NeitherFolderExistingGivesTheErrorText) {
  // The error text names the system reports folder even when other folders were passed in.
  const auto result = read_macos_analytics_logs({reports.path() / "missing", retired.path() / "missing"});
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().description,
            "No Apple Analytics logs found in /Library/Logs/DiagnosticReports. Make sure Share Mac Analytics "
            "is enabled in System Settings.");
}

TEST_F(CollectAnalytics, FilesInSubFoldersAreNotRead) {
  // Neither a file one level down nor a folder whose own name matches is read, so the reports
  // folder yields nothing and the result is the no-logs error.
  reports.write("nested/analytics-a.log", "nested");
  reports.write("analytics-folder.log/analytics-b.log", "inside a folder named like a log");
  const auto result = read_macos_analytics_logs(folders());
  EXPECT_FALSE(result.ok());
}

TEST_F(CollectAnalytics, LinksAreFollowedToFilesOnly) {
  // The link's name is what must match: the linked target ends in .txt yet is read. A link to a
  // folder and a link to nothing are both dropped.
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
  // A file whose content is not UTF-8 gives no error of its own; when it is the only file, the
  // result is the plain no-logs error.
  reports.write("analytics-bad.log", "{\"a\":\"\xC3\x28\"}\n");
  auto only_bad = read_macos_analytics_logs(folders());
  ASSERT_FALSE(only_bad.ok());
  EXPECT_EQ(only_bad.error().description, no_analytics_logs_error);

  // Once a valid file sits beside it, the result succeeds with only the valid text.
  reports.write("analytics-good.log", "caf\xC3\xA9\n");
  const auto result = read_macos_analytics_logs(folders());
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(result.value(), std::vector<std::string>{"caf\xC3\xA9\n"});
}

TEST_F(CollectAnalytics, AnEmptyFileGivesAnEmptyText) {
  // An empty matching file still counts as one text, the empty string.
  reports.write("analytics-empty.log", "");
  const auto result = read_macos_analytics_logs(folders());
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(result.value(), std::vector<std::string>{""});
}

TEST_F(CollectAnalytics, UnreadableFilesAndNamesThatAreNotUtf8AreSkipped) {
  reports.write("analytics-\xff.log", "bad name");
  const auto locked = reports.write("analytics-locked.log", "locked");
  std::filesystem::permissions(locked, std::filesystem::perms::none);
  // Root can read a file with no permissions, so the expected texts depend on whether this process
  // can read it.
  const bool root_reads_anyway = access(locked.c_str(), R_OK) == 0;
  reports.write("analytics-ok.log", "ok");
  const auto result = read_macos_analytics_logs(folders());
  ASSERT_TRUE(result.ok());
  auto texts = result.value();
  // Sorting removes any dependence on the order in which the folder is listed.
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
  // A regular file given as the reports folder cannot be listed; it contributes nothing, and the
  // retired folder still makes the call succeed.
  const auto result = read_macos_analytics_logs({file_as_folder, retired.path()});
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(result.value(), std::vector<std::string>{"retired"});
}

TEST_F(CollectAnalytics, LargeFilesAreReadWhole) {
  // A 100 MiB text is read whole, while a second file whose bytes are not UTF-8 is dropped,
  // leaving exactly one text.
  std::string big(100u * 1024u * 1024u, 'a');
  big.back() = '\n';
  reports.write("analytics-big.core_analytics", big);
  reports.write("ANALYTICS-binary.ips", std::string("\x00\x01\xfe\xff", 4));
  const auto result = read_macos_analytics_logs(folders());
  ASSERT_TRUE(result.ok());
  ASSERT_EQ(result.value().size(), 1u);
  EXPECT_EQ(result.value().front().size(), big.size());
}

// Whether the kernel refuses an allocation far beyond memory, as Linux does by
// default; where it grants any, holding a terabyte cannot fail on its own.
bool kernel_refuses_huge_allocations() {
  // Mode 1 means every allocation is granted. A missing or unreadable setting counts as refusing:
  // reading 0 returns true, reading 1 returns false.
  std::ifstream mode("/proc/sys/vm/overcommit_memory");
  int value = 0;
  return !(mode >> value) || value != 1;
}

// Every kind of file that cannot be read is skipped, and the readable one
// beside it still arrives.
TEST_F(CollectAnalytics, FilesThatCannotBeReadAreSkippedAndTheOthersKept) {
  // Each case makes one bad entry with make, and passes byte_limit to collect_analytics_from_dir;
  // only the over-length case sets a real limit.
  const struct {
    std::string_view description;
    std::function<void(const TempFolder&)> make;
    std::size_t byte_limit;
  } cases[] = {
      {"a sparse file of 1 TB, too large to hold",
       [](const TempFolder& folder) {
         const auto path = folder.write("analytics-huge.log", "");
         // resize_file extends the empty file to 2^40 bytes without writing data, so it takes no
         // disk space.
         std::filesystem::resize_file(path, std::uintmax_t{1} << 40);
       },
       no_byte_limit},
      {"a file longer than the byte limit",
       [](const TempFolder& folder) { folder.write("analytics-long.log", std::string(65, 'x')); }, 64},
      {"a named pipe with no writer",
       [](const TempFolder& folder) { ASSERT_EQ(mkfifo((folder.path() / "analytics-pipe.log").c_str(), 0600), 0); },
       no_byte_limit},
      {"content that is not UTF-8", [](const TempFolder& folder) { folder.write("analytics-bad.log", "\xC3\x28"); },
       no_byte_limit},
      {"a link to nowhere",
       [](const TempFolder& folder) {
         std::filesystem::create_symlink(folder.path() / "gone", folder.path() / "analytics-gone.log");
       },
       no_byte_limit},
  };
  for (const auto& test : cases) {
    // Where the kernel would grant a terabyte, reading the sparse file could succeed, so that case
    // is skipped rather than expected to fail.
    if (test.byte_limit == no_byte_limit && test.description.find("1 TB") != std::string_view::npos &&
        !kernel_refuses_huge_allocations()) {
      continue;
    }
    // A fresh folder per case keeps one case's bad entry from affecting the next.
    const TempFolder folder;
    test.make(folder);
    folder.write("analytics-good.log", "good");
    std::vector<std::string> texts;
    // collect_analytics_from_dir appends to texts, so the only entry present must be the one good
    // file.
    collect_analytics_from_dir(folder.path(), texts, test.byte_limit);
    EXPECT_EQ(texts, std::vector<std::string>{"good"}) << test.description;
  }
}

// The listing saw a regular file, then the entry became a named pipe: the
// read must give up at once instead of waiting for a writer that never comes.
TEST(ReadAnalyticsText, ANamedPipeSwappedInAfterTheListingDoesNotBlock) {
  const TempFolder folder;
  const auto path = folder.path() / "analytics-swapped.log";
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  // The read runs on another thread so that a read blocked in open cannot hang the test itself.
  auto read = std::async(std::launch::async, [&path] { return read_analytics_text(path); });
  if (read.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    // Let the stuck read go, so that the test can end and say why it failed.
    const int writer = open(path.c_str(), O_WRONLY | O_NONBLOCK);
    if (writer >= 0) close(writer);
    FAIL() << "opening the named pipe waited for a writer";
  }
  // A named pipe gives no text.
  EXPECT_FALSE(read.get().has_value());
}

TEST(ReadAnalyticsText, ReadsAFileWholeUpToItsLimit) {
  const TempFolder folder;
  const auto path = folder.write("analytics-a.log", "0123456789");
  // The limit includes the exact length: 10 bytes pass with limit 10 and fail with 9.
  EXPECT_EQ(read_analytics_text(path), "0123456789");
  EXPECT_EQ(read_analytics_text(path, 10), "0123456789");
  EXPECT_EQ(read_analytics_text(path, 9), std::nullopt);
  EXPECT_EQ(read_analytics_text(folder.path()), std::nullopt);  // a folder is not a file
}

TEST_F(CollectAnalytics, TextsOverTheByteLimitAltogetherAreTooLarge) {
  // The limit applies to all texts together: 40 + 40 = 80 bytes fit a limit of 80 but not 79,
  // which gives the too-large error.
  reports.write("analytics-a.log", std::string(40, 'a'));
  retired.write("analytics-b.log", std::string(40, 'b'));
  const auto fits = read_macos_analytics_logs(folders(), 80);
  ASSERT_TRUE(fits.ok());
  EXPECT_EQ(fits.value().size(), 2u);
  const auto too_large = read_macos_analytics_logs(folders(), 79);
  ASSERT_FALSE(too_large.ok());
  EXPECT_EQ(too_large.error().description,
            "The Mac analytics logs are too large to load at once. Copy the Analytics files you need into a "
            "folder and load it with Open folder.");
}

TEST(SystemFolders, AreTheMacDiagnosticReportsFolders) {
  // With no folders passed in, the reader uses these two system paths.
  const auto folders = system_analytics_folders();
  EXPECT_EQ(folders.reports, "/Library/Logs/DiagnosticReports");
  EXPECT_EQ(folders.retired, "/Library/Logs/DiagnosticReports/Retired");
}

}  // namespace
}  // namespace quorvane
