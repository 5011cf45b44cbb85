// The writer's side: the exact compact form, and documents that read back as they were written.
#include <gtest/gtest.h>

#include "model/snapshot_codec.hpp"
#include "snapshot_fixture.hpp"

namespace tarnix {
namespace {

using Kind = TarnixWidgetAttentionItem::Kind;

using testing::utc;
using testing::uuid;

// The expected texts show keys written in declaration order with no spaces. An absent optional
// loses its key entirely, while a present empty one is written as "". A lowercase UUID is written
// in uppercase.
TEST(SnapshotEncode, RecordsInFieldOrderWithoutEmptyOptionals) {
  const TarnixWidgetAgentSummary agent(uuid("5f0c8a2e-3b1d-4c6e-9a7f-2d4b6e8c0a1b"), "Refactor",
                                       "Running", std::nullopt,
                                       utc("2026-12-16T03:44:58.75+01:00"));
  // The +01:00 instant is written in UTC with its fraction dropped: 03:44:58.75+01:00 becomes
  // 02:44:58Z.
  EXPECT_EQ(encode(agent),
            R"({"id":"5F0C8A2E-3B1D-4C6E-9A7F-2D4B6E8C0A1B","title":"Refactor","status":"Running",)"
            R"("updatedAt":"2026-12-16T02:44:58Z"})");
  // Same agent, but with a caption that is present and empty, so "caption":"" appears between
  // status and updatedAt.
  const TarnixWidgetAgentSummary captioned(agent.id(), "Refactor", "Running", "",
                                           agent.updatedAt());
  EXPECT_EQ(encode(captioned),
            R"({"id":"5F0C8A2E-3B1D-4C6E-9A7F-2D4B6E8C0A1B","title":"Refactor","status":"Running",)"
            R"("caption":"","updatedAt":"2026-12-16T02:44:58Z"})");

  // Both optionals are absent, so neither detail nor deepLink is written, and the keys close up
  // around createdAt.
  const TarnixWidgetAttentionItem bare(uuid("B61D8E3F-0A9C-4E72-95B4-C3F8A1D6E209"),
                                       Kind::staleSnapshot, "Old", std::nullopt,
                                       utc("2026-12-16T00:05:00Z"), std::nullopt);
  EXPECT_EQ(encode(bare),
            R"({"id":"B61D8E3F-0A9C-4E72-95B4-C3F8A1D6E209","kind":"staleSnapshot","title":"Old",)"
            R"("createdAt":"2026-12-16T00:05:00Z"})");
  // A URL with query and fragment is written back as its text, and its slashes are not escaped.
  const TarnixWidgetAttentionItem full(bare.id(), Kind::flaggedLog, "Old", "More",
                                       utc("2026-12-16T00:05:00Z"),
                                       URL::parse("https://example.com/a?b#c"));
  EXPECT_EQ(
      encode(full),
      R"({"id":"B61D8E3F-0A9C-4E72-95B4-C3F8A1D6E209","kind":"flaggedLog","title":"Old",)"
      R"("detail":"More","createdAt":"2026-12-16T00:05:00Z","deepLink":"https://example.com/a?b#c"})");

  // The int64 extremes are written as bare decimal numbers with no quotes and no loss, including
  // the sign of INT64_MIN.
  EXPECT_EQ(
      encode(TarnixWidgetTodayStats(INT64_MAX, 0, -1, INT64_MIN, 4)),
      R"({"voiceInteractions":9223372036854775807,"agentTasksCreated":0,"agentCompletions":-1,)"
      R"("agentFailures":-9223372036854775808,"logReviewComments":4})");
  // Flags are written as the bare literals true and false, in the order they are passed.
  EXPECT_EQ(
      encode(TarnixWidgetPrivacySettings(true, false, true, false)),
      R"({"widgetsEnabled":true,"includesAgentTaskNames":false,"includesMemorySnippets":true,)"
      R"("includesFocusedAppContext":false})");
}

// A nullopt summary drops the latestMemorySummary key, and empty lists are written as []. The
// schema version 2 is written as given.
TEST(SnapshotEncode, SnapshotWithoutMemorySummary) {
  // At -0.5 seconds since 1970, flooring gives -1 second, so 23:59:59. Cutting towards zero would
  // give 1970-01-01T00:00:00Z instead.
  const TarnixWidgetSnapshot snapshot(2, utc("1969-12-31T23:59:59.5Z"), {},
                                      TarnixWidgetTodayStats(0, 0, 0, 0, 0), {}, std::nullopt,
                                      TarnixWidgetPrivacySettings(true, false, false, false));
  // Sub-seconds are cut, towards the earlier second.
  EXPECT_EQ(encode(snapshot),
            R"({"schemaVersion":2,"generatedAt":"1969-12-31T23:59:59Z","activeAgents":[],)"
            R"("todayStats":{"voiceInteractions":0,"agentTasksCreated":0,"agentCompletions":0,)"
            R"("agentFailures":0,"logReviewComments":0},"needsAttention":[],)"
            R"("privacy":{"widgetsEnabled":true,"includesAgentTaskNames":false,)"
            R"("includesMemorySnippets":false,"includesFocusedAppContext":false}})");
}

TEST(SnapshotEncode, StringsAreEscaped) {
  using namespace std::string_literals;
  // text is what goes into the snapshot; json is the exact quoted value expected in the encoded
  // document.
  const struct {
    std::string text;
    std::string json;
  } cases[] = {
      {"plain", R"("plain")"},
      {"quote \" backslash \\ slash /", R"("quote \" backslash \\ slash /")"},
      {"nul \0 tab \t newline \n bell \x07 unit \x1f"s,
       R"("nul \u0000 tab \t newline \n bell \u0007 unit \u001f")"},
      {"del \x7f", "\"del \x7f\""},
      {"caf\xC3\xA9 \xE2\x80\xA8 \xF0\x9F\x98\x80",
       "\"caf\xC3\xA9 \xE2\x80\xA8 \xF0\x9F\x98\x80\""},
      // Bytes that are no UTF-8 become U+FFFD, so the output stays a readable document.
      {"bad \xFF \xC0\xAF \xED\xA0\x80 \xE2\x82",
       "\"bad \xEF\xBF\xBD \xEF\xBF\xBD\xEF\xBF\xBD "
       "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD \xEF\xBF\xBD\xEF\xBF\xBD\""},
  };
  // Each case puts its text in the memory summary, the one string field, and cuts that value back
  // out of the encoded document.
  for (const auto& c : cases) {
    const TarnixWidgetPrivacySettings privacy(true, false, false, false);
    const TarnixWidgetSnapshot snapshot(1, Date(), {}, TarnixWidgetTodayStats(0, 0, 0, 0, 0), {},
                                        c.text, privacy);
    const std::string json = encode(snapshot);
    const std::string key = R"("latestMemorySummary":)";
    // The slice runs from just after the key to the privacy key written next. This only works
    // because no case's escaped text contains ,"privacy".
    const std::size_t start = json.find(key) + key.size();
    const std::size_t end = json.find(R"(,"privacy")");
    EXPECT_EQ(json.substr(start, end - start), c.json);
    // Only acceptance is checked here: the invalid-byte case reads back as U+FFFD, not as the
    // bytes that went in.
    auto back = decodeSnapshot(json);
    ASSERT_TRUE(back.hasValue()) << back.error().description();
  }
}

// Runs on the fixture and the example file on disk. A decode-encode pass must be stable, though it
// is not expected to match the source text's spacing or zones.
TEST(SnapshotEncode, DecodedDocumentsReencodeToEqualSnapshots) {
  std::string example;
  {
    // Opened in binary mode so the bytes reach the decoder unchanged. If the file is missing, the
    // ASSERT ends the test before anything is read.
    std::FILE* file = std::fopen(testing::exampleDocumentPath().c_str(), "rb");
    ASSERT_NE(file, nullptr);
    char buffer[4096];
    // Reads 4096-byte chunks until fread returns 0, which covers both end of file and a read
    // error. Each pass appends only the n bytes read.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) {
      example.append(buffer, n);
    }
    std::fclose(file);
  }
  // Views over the fixture constant and the local string, both of which outlive the loop.
  for (const std::string_view document :
       {std::string_view(testing::kDocument), std::string_view(example)}) {
    auto first = decodeSnapshot(document);
    ASSERT_TRUE(first.hasValue()) << first.error().description();
    // After one encode the text is canonical. Decoding it must give an equal snapshot, and
    // encoding again must give the same bytes.
    const std::string text = encode(*first);
    auto second = decodeSnapshot(text);
    ASSERT_TRUE(second.hasValue()) << second.error().description();
    EXPECT_EQ(*second, *first);
    EXPECT_EQ(encode(*second), text);
  }
}

// Equality compares exact instants, so the .999 lost in writing makes the read-back snapshot
// differ. The fraction is cut to :12, not rounded to :13.
TEST(SnapshotEncode, SubSecondInstantsReadBackCutToTheSecond) {
  const TarnixWidgetSnapshot precise(1, utc("2026-12-16T02:45:12.999Z"), {},
                                     TarnixWidgetTodayStats(0, 0, 0, 0, 0), {}, std::nullopt,
                                     TarnixWidgetPrivacySettings(true, false, false, false));
  auto back = decodeSnapshot(encode(precise));
  ASSERT_TRUE(back.hasValue());
  EXPECT_NE(*back, precise);
  EXPECT_EQ(back->generatedAt(), utc("2026-12-16T02:45:12Z"));
}

}  // namespace
}  // namespace tarnix

namespace tarnix {
namespace {

// Instants of any four-digit year are read and written back as they were (in UTC, whole
// seconds): a document from the far past or future is not rejected whole for its dates.
TEST(SnapshotEncode, InstantsOfEveryFourDigitYearGoRound) {
  // Year-1 00:30+01:00 reads back as 23:30 in year 0, written with four digits. The nines of
  // nanoseconds are cut, not rounded up into year 10000.
  const struct {
    const char* read;
    const char* written;
  } cases[] = {
      {"0001-01-01T00:00:00Z", "0001-01-01T00:00:00Z"},
      {"0001-01-01T00:30:00+01:00", "0000-12-31T23:30:00Z"},
      {"1583-10-15T12:00:00Z", "1583-10-15T12:00:00Z"},
      {"1677-09-21T00:12:43Z", "1677-09-21T00:12:43Z"},
      {"2262-04-11T23:47:17Z", "2262-04-11T23:47:17Z"},
      {"9999-12-31T23:59:59Z", "9999-12-31T23:59:59Z"},
      {"9999-12-31T23:59:59.999999999Z", "9999-12-31T23:59:59Z"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.read);
    // Only generatedAt carries this text in the fixture, so the first-occurrence replacement lands
    // there.
    const std::string document =
        testing::withReplaced(R"("2026-12-16T02:45:12Z")", std::string("\"") + c.read + "\"");
    auto snapshot = decodeSnapshot(document);
    ASSERT_TRUE(snapshot.hasValue()) << snapshot.error().description();
    const std::string text = encode(*snapshot);
    EXPECT_NE(text.find(std::string("\"generatedAt\":\"") + c.written + "\""), std::string::npos)
        << text;
    auto again = decodeSnapshot(text);
    ASSERT_TRUE(again.hasValue());
    // Compared through secondsSince1970 rather than as Dates. In the last case the first decode
    // still holds nanoseconds that the written text no longer has.
    EXPECT_EQ(again->generatedAt().secondsSince1970(), snapshot->generatedAt().secondsSince1970());
  }
}

}  // namespace
}  // namespace tarnix
