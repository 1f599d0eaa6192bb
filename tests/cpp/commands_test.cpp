/*
 * Drives CommandDispatcher the way the shell does: a command name plus a ReplySender that collects
 * the reply and may cap its length. The tests cover exact name matching and the build-time
 * architecture answer. They also cover the JSON array of log texts with every awkward character,
 * the too-large error when that JSON exceeds the cap, and the no-logs error.
 */
#include "app/commands.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <optional>
#include <random>

#include "temp_folder.hpp"

namespace quorvane {
namespace {

using testing::TempFolder;

// handled is what the dispatcher returns; replies counts callback calls so a test can demand
// exactly one.
struct Outcome {
  bool handled = false;
  std::optional<CommandReply> reply;
  int replies = 0;
};

Outcome dispatch(const CommandDispatcher& dispatcher, std::string_view name,
                 std::size_t capacity = ReplySender::unlimited) {
  Outcome outcome;
  // The callback writes into outcome by reference, which is alive for the whole synchronous call.
  outcome.handled = dispatcher(name, ReplySender(
                                         [&](CommandReply reply) {
                                           outcome.reply = std::move(reply);
                                           ++outcome.replies;
                                         },
                                         capacity));
  return outcome;
}

TEST(CommandDispatcher, MatchesNamesByteForByte) {
  const TempFolder folder;
  const CommandDispatcher dispatcher({folder.path(), folder.path() / "Retired"});
  using namespace std::string_view_literals;
  // These names hold embedded NULs or trailing bytes, so they would match if the name were read as
  // a C string; the whole view must match.
  for (const std::string_view name : {"is_arm64_macos\0junk"sv, "read_macos_analytics_logs\0"sv,
                                      "\0is_arm64_macos"sv, "is_arm64_macos\xEF\xBF\xBD"sv}) {
    EXPECT_FALSE(dispatch(dispatcher, name).handled) << name.size() << " bytes";
  }
  for (const std::string_view name : {"IS_ARM64_MACOS", "is_arm64_macos ", " is_arm64_macos", "is_arm64_macOS",
                                      "is_arm64", "read_macos_analytics_logs2", "", "read_macos_analytics_log"}) {
    // A name that differs in case, spacing or length is refused and sends no reply at all.
    const auto outcome = dispatch(dispatcher, name);
    EXPECT_FALSE(outcome.handled) << '"' << name << '"';
    EXPECT_EQ(outcome.replies, 0) << '"' << name << '"';
  }
}

TEST(CommandDispatcher, AnswersIsArm64MacosFromTheBuild) {
  const TempFolder folder;
  const CommandDispatcher dispatcher({folder.path(), folder.path()});
  // Calling twice shows the answer does not change between calls.
  for (int call = 0; call < 2; ++call) {
    const auto outcome = dispatch(dispatcher, "is_arm64_macos");
    EXPECT_TRUE(outcome.handled);
    ASSERT_EQ(outcome.replies, 1);
    EXPECT_TRUE(outcome.reply->ok());
    EXPECT_EQ(outcome.reply->text(), is_arm64_macos_build ? "true" : "false");
  }
#if !(defined(__APPLE__) && defined(__aarch64__))
  // Anywhere but arm64 Apple builds the constant must be false.
  EXPECT_FALSE(is_arm64_macos_build);
#endif
}

TEST(CommandDispatcher, RepliesWithTheTextsAsAJsonArray) {
  const TempFolder reports;
  // Quotes, a backslash, a tab and CRLF endings must survive escaping; parsing the reply back
  // gives the original text.
  const std::string crlf_text = "\xEF\xBB\xBF{\"os_version\":\"macOS 14.5\"}\r\n\"quote\\\" and tab\t\"\r\n";
  reports.write("Analytics-1.ips", crlf_text);
  const CommandDispatcher dispatcher({reports.path(), reports.path() / "Retired"});
  const auto outcome = dispatch(dispatcher, "read_macos_analytics_logs");
  ASSERT_TRUE(outcome.handled);
  ASSERT_TRUE(outcome.reply->ok());
  EXPECT_EQ(nlohmann::json::parse(outcome.reply->text()), nlohmann::json::array({crlf_text}));
}

// The reply's JSON is written by hand for speed; every kind of character, at
// every offset within the eight-byte steps, must come back as it went in.
TEST(CommandDispatcher, RepliesWithEveryTextIntactWhateverItsCharacters) {
  const TempFolder reports;
  const std::string_view pieces[] = {"a",    "\"",       "\\",          "\n",       "\r",  "\t",
                                     "\x01", "\x1f",     "\x7f",         "\xC3\xA9", "\xE2\x80\x94", "\xEF\xBB\xBF",
                                     "/",    "\xF0\x9F\x94\x8B", "\xE2\x80\xA8", "{\"k\":1}", "       ", "\\u0041"};
  // A fixed seed makes the 120 random texts, each of up to 89 pieces, the same on every run.
  std::mt19937 random(20261213);
  std::vector<std::string> texts;
  for (int file = 0; file < 120; ++file) {
    std::string text;
    const int length = static_cast<int>(random() % 90);
    for (int piece = 0; piece < length; ++piece) text += pieces[random() % std::size(pieces)];
    texts.push_back(text);
    reports.write("analytics-" + std::to_string(file) + ".log", text);
  }
  const CommandDispatcher dispatcher({reports.path(), reports.path() / "Retired"});
  const auto outcome = dispatch(dispatcher, "read_macos_analytics_logs");
  ASSERT_TRUE(outcome.reply && outcome.reply->ok());
  auto received = nlohmann::json::parse(outcome.reply->text()).get<std::vector<std::string>>();
  // Both sides are sorted because the reply's order follows the folder listing.
  std::ranges::sort(received);
  std::ranges::sort(texts);
  EXPECT_EQ(received, texts);
}

// The reply is measured as JSON before it is built: a control character takes
// six bytes there, so ten NUL bytes of text make a reply of 64 bytes.
TEST(CommandDispatcher, AReplyLongerThanTheShellCarriesIsTheTooLargeErrorText) {
  const TempFolder reports;
  // Traced: each NUL is written as a six-byte escape, so 10 give 60 bytes, plus two quotes and two
  // brackets give 64.
  reports.write("analytics-zeros.log", std::string(10, '\0'));
  const CommandDispatcher dispatcher({reports.path(), reports.path() / "Retired"});
  const auto fits = dispatch(dispatcher, "read_macos_analytics_logs", 64);
  ASSERT_TRUE(fits.reply && fits.reply->ok());
  EXPECT_EQ(fits.reply->text().size(), 64u);
  EXPECT_EQ(nlohmann::json::parse(fits.reply->text()), nlohmann::json::array({std::string(10, '\0')}));

  // One byte less capacity still counts as handled and sends exactly one reply, the too-large
  // error instead of the texts.
  const auto too_large = dispatch(dispatcher, "read_macos_analytics_logs", 63);
  EXPECT_TRUE(too_large.handled);
  ASSERT_EQ(too_large.replies, 1);
  EXPECT_FALSE(too_large.reply->ok());
  EXPECT_EQ(too_large.reply->text(), analytics_logs_too_large_error);
}

TEST(CommandDispatcher, RepliesWithThePlainErrorTextWhenNothingIsFound) {
  const TempFolder reports;
  const CommandDispatcher dispatcher({reports.path(), reports.path() / "Retired"});
  // With no files, the reply is a failure carrying the no-logs text as is, not JSON.
  const auto outcome = dispatch(dispatcher, "read_macos_analytics_logs");
  ASSERT_TRUE(outcome.handled);
  ASSERT_FALSE(outcome.reply->ok());
  EXPECT_EQ(outcome.reply->text(), no_analytics_logs_error);
}

}  // namespace
}  // namespace quorvane
