// The strict reader: what it accepts, and for what it rejects, exactly where and why.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "model/snapshot_codec.hpp"
#include "snapshot_fixture.hpp"

namespace tarnix {

// Googletest finds this printer by argument-dependent lookup in the namespace of DecodeError, so
// it must stay in tarnix and outside the anonymous namespace. A failed comparison of two errors
// then shows each error's description rather than raw bytes.
void PrintTo(const DecodeError& error, std::ostream* out) {
  *out << error.description();
}

namespace {

using testing::kDocument;
using testing::withReplaced;
using Kind = TarnixWidgetAttentionItem::Kind;

// Binary mode hands the decoder the file's bytes untranslated, including any byte-order mark and
// the original line ends. If the file cannot be opened, the result is an empty string, so the
// caller's decode fails instead of the test crashing.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

// Decodes a document that must be accepted.
TarnixWidgetSnapshot decoded(std::string_view text) {
  // A rejection is recorded as a non-fatal failure with the reason and the whole text. Googletest
  // allows fatal assertions only in functions returning void, and this helper returns a snapshot.
  auto result = decodeSnapshot(text);
  if (!result) ADD_FAILURE() << result.error().description() << "\n" << text;
  // After a failure the empty snapshot is returned so the caller's checks still run. Those checks
  // will then mostly fail too, which shows what was expected.
  return result ? *result : TarnixWidgetSnapshot::empty();
}

using testing::utc;

TEST(SnapshotDecode, ReadsEveryField) {
  const auto snapshot = decoded(kDocument);
  EXPECT_EQ(snapshot.schemaVersion(), 1);
  EXPECT_EQ(snapshot.generatedAt(), utc("2026-12-16T02:45:12Z"));
  // Asserting the count first stops the test before indexing element 0 of a list that might be
  // empty.
  ASSERT_EQ(snapshot.activeAgents().size(), 1u);
  const auto& agent = snapshot.activeAgents()[0];
  EXPECT_EQ(agent.id().uuidString(), "5F0C8A2E-3B1D-4C6E-9A7F-2D4B6E8C0A1B");
  EXPECT_EQ(agent.title(), "Refactor billing export");
  EXPECT_EQ(agent.status(), "Running");
  EXPECT_EQ(agent.caption(), "Step 4 of 7");
  EXPECT_EQ(agent.updatedAt(), utc("2026-12-16T02:44:58Z"));
  EXPECT_EQ(snapshot.todayStats(), TarnixWidgetTodayStats(23, 11, 6, 1, 4));
  // The second item is written without detail and deepLink, so the checks below show that an
  // absent optional key comes back as nullopt.
  ASSERT_EQ(snapshot.needsAttention().size(), 2u);
  const auto& first = snapshot.needsAttention()[0];
  EXPECT_EQ(first.kind(), Kind::failedAgent);
  EXPECT_EQ(first.detail(), "File locked");
  // The deepLink is dereferenced without a check because kDocument gives the first item a link.
  // The expected text is exactly the written string.
  EXPECT_EQ(first.deepLink()->absoluteString(),
            "tarnix://agent/E2B7D4A9-6C13-4F85-9E0A-B3D6F1C8A527");
  const auto& second = snapshot.needsAttention()[1];
  EXPECT_EQ(second.kind(), Kind::missingCredential);
  EXPECT_EQ(second.detail(), std::nullopt);
  EXPECT_EQ(second.deepLink(), std::nullopt);
  EXPECT_EQ(snapshot.latestMemorySummary(), "Prefers morning flights");
  EXPECT_EQ(snapshot.privacy(), TarnixWidgetPrivacySettings(true, true, false, false));
}

// Decoded records point into the document's text buffer; a copy keeps that buffer alive, so it
// outlives the snapshot, the bytes it was read from and the thread's next document.
TEST(SnapshotDecode, RecordsOutliveTheirSnapshotAndTheBytes) {
  // The optionals live outside the inner block, so the records copied into them outlive both the
  // decode result and the bytes it was read from.
  std::optional<TarnixWidgetAgentSummary> agent;
  std::optional<TarnixWidgetAttentionItem> item;
  std::optional<TarnixWidgetSnapshot> kept;
  {
    std::string bytes(kDocument);
    auto result = decodeSnapshot(bytes);
    ASSERT_TRUE(result);
    agent = result->activeAgents()[0];
    item = result->needsAttention()[0];
    kept = *result;
    // The caller's bytes are overwritten in place with spaces of the same length. Any record that
    // still read from them would now see blanks instead of the expected text.
    bytes.assign(bytes.size(), ' ');
  }
  // A second document is decoded on the same thread before the kept records are read, so text
  // shared with the thread's next decode would now show "Rewrite".
  ASSERT_TRUE(decodeSnapshot(withReplaced("Refactor", "Rewrite")));
  EXPECT_EQ(agent->title(), "Refactor billing export");
  EXPECT_EQ(agent->caption(), "Step 4 of 7");
  EXPECT_EQ(item->detail(), "File locked");
  EXPECT_EQ(kept->latestMemorySummary(), "Prefers morning flights");
  // The kept copy must still equal a fresh decode of the same text, not merely give back its
  // summary.
  EXPECT_EQ(*kept, decoded(kDocument));

  // A record built from borrowed texts keeps copies of its own.
  std::string title = "Borrowed title";
  std::string caption = "Borrowed caption";
  // The constructor receives std::string lvalues. The two assignments that follow overwrite them,
  // so equal texts afterwards mean the record holds copies of its own.
  const TarnixWidgetAgentSummary built(agent->id(), title, "Running", caption, agent->updatedAt());
  title.assign(title.size(), 'x');
  caption.assign(caption.size(), 'x');
  EXPECT_EQ(built.title(), "Borrowed title");
  EXPECT_EQ(built.caption(), "Borrowed caption");
}

// The bundled example is read from the source tree, so edits to that file must keep these counts
// and indexes in step.
TEST(SnapshotDecode, BundledExampleDocument) {
  const auto snapshot = decoded(readFile(testing::exampleDocumentPath()));
  ASSERT_EQ(snapshot.activeAgents().size(), 7u);
  // Written with a lower-case id and with an offset: the same UUID, the instant in UTC.
  EXPECT_EQ(snapshot.activeAgents()[1].id().uuidString(), "9B2E4F61-7C3A-4D8E-B1F0-6A5C2E9D8F73");
  // The example writes this instant with an offset; the expected value is the same instant given
  // in UTC.
  EXPECT_EQ(snapshot.activeAgents()[2].updatedAt(), utc("2026-12-16T01:12:40Z"));
  EXPECT_EQ(snapshot.activeAgents()[4].caption(), std::nullopt);
  // Index 4 omits caption and index 5 writes it as null; both must read as nullopt.
  EXPECT_EQ(snapshot.activeAgents()[5].caption(), std::nullopt);  // written as null
  ASSERT_EQ(snapshot.needsAttention().size(), 6u);
  // A link of another scheme is kept as written.
  EXPECT_EQ(snapshot.needsAttention()[4].deepLink()->absoluteString(),
            "https://status.tarnix.app/incidents/calendar-sync");
  // The last attention item has no deepLink, so the list's optional link is absent at its end.
  EXPECT_EQ(snapshot.needsAttention()[5].deepLink(), std::nullopt);
  EXPECT_TRUE(snapshot.latestMemorySummary().has_value());
}

// Each pair is decoded on both sides, so both must be accepted, and the results are compared with
// the snapshot's equality.
TEST(SnapshotDecode, EquivalentDocuments) {
  // Each pair must decode to equal snapshots.
  const std::string minimal =
      withReplaced(R"("latestMemorySummary": "Prefers morning flights",)", "",
                   withReplaced(R"(, "caption": "Step 4 of 7")", "",
                                withReplaced(R"("detail": "File locked",)", "",
                                             withReplaced(R"(,
     "deepLink": "tarnix://agent/E2B7D4A9-6C13-4F85-9E0A-B3D6F1C8A527")",
                                                          ""))));
  // The deepLink rewrite keeps the original link text as the value of an unknown key "x". The JSON
  // stays well formed while deepLink itself becomes null.
  const std::string nulls = withReplaced(
      R"("latestMemorySummary": "Prefers morning flights",)", R"("latestMemorySummary": null,)",
      withReplaced(R"("caption": "Step 4 of 7")", R"("caption": null)",
                   withReplaced(R"("detail": "File locked",)", R"("detail": null,)",
                                withReplaced(R"("deepLink": "tarnix://)",
                                             R"("deepLink": null, "x": "tarnix://)"))));
  // The why text of each pair is fed to SCOPED_TRACE, so a failing comparison names the rule it
  // tested.
  const struct {
    std::string a, b;
    const char* why;
  } pairs[] = {
      {minimal, nulls, "an optional key with null is as if missing"},
      {withReplaced(R"("generatedAt": "2026-12-16T02:45:12Z")",
                    R"("generatedAt": "2026-12-16T03:45:12+01:00")"),
       std::string(kDocument), "an offset names the same instant as Z"},
      {withReplaced(R"("generatedAt": "2026-12-16T02:45:12Z")",
                    R"("generatedAt": "2026-12-15T21:15:12-05:30")"),
       std::string(kDocument), "a negative offset"},
      {withReplaced("5F0C8A2E-3B1D-4C6E-9A7F-2D4B6E8C0A1B", "5f0c8a2e-3b1d-4c6e-9a7f-2d4b6e8c0a1b"),
       std::string(kDocument), "lower-case UUID digits"},
      {withReplaced(R"("agentFailures": 1)", R"("agentFailures": 1.0)"), std::string(kDocument),
       "a whole number with a zero fraction"},
      {withReplaced(
           R"("schemaVersion": 1,)",
           R"("schemaVersion": 1, "extra": {"a": [1, {"b": null}]}, "extra": 2,)",
           withReplaced(
               R"("status": "Running",)", R"("status": "Running", "progress": 0.5, "Status": "x",)",
               withReplaced(R"("agentFailures": 1,)", R"("agentFailures": 1, "tokens": 18e3,)"))),
       std::string(kDocument), "unknown keys, repeated and in any record, are ignored"},
      {withReplaced(R"("status")", R"("\u0073tatus")"), std::string(kDocument),
       "an escaped key is the key it spells"},
      {"\xEF\xBB\xBF" + std::string(kDocument), std::string(kDocument),
       "a leading byte-order mark is skipped"},
      {withReplaced(R"("title": "Report failed")",
                    R"("title": "R\u00e9port \"failed\"\n\ud83d\ude00")"),
       withReplaced(R"("title": "Report failed")",
                    "\"title\": \"R\xC3\xA9port \\\"failed\\\"\\n\xF0\x9F\x98\x80\""),
       "escapes in strings"},
  };
  for (const auto& pair : pairs) {
    SCOPED_TRACE(pair.why);
    // If either side is rejected, decoded records a failure and returns an empty snapshot. The
    // comparison then fails as well, unless both sides are rejected.
    EXPECT_EQ(decoded(pair.a), decoded(pair.b));
  }
}

TEST(SnapshotDecode, ValuesTakenAsTheyAre) {
  // The reader does not check the version number: 2, 0 and a negative value are all accepted and
  // reported as written.
  for (const char* version : {"2", "0", "-7"}) {
    const auto snapshot = decoded(
        withReplaced(R"("schemaVersion": 1)", std::string(R"("schemaVersion": )") + version));
    // std::stoll parses the same text that was inserted, so the expected value always matches the
    // case being tried.
    EXPECT_EQ(snapshot.schemaVersion(), std::stoll(version));
  }
  // An empty title is a present string, not a missing key, and is kept as empty.
  const auto empty = decoded(withReplaced(R"("title": "Report failed")", R"("title": "")"));
  EXPECT_EQ(empty.needsAttention()[0].title(), "");
  // A hand-written document with no optional keys and empty arrays. It shows that empty lists, a
  // negative count and any mix of privacy flags are accepted.
  const auto emptyLists = decoded(R"({"schemaVersion":1,"generatedAt":"2026-12-16T02:45:12Z",
      "activeAgents":[],"needsAttention":[],
      "todayStats":{"voiceInteractions":0,"agentTasksCreated":-3,"agentCompletions":0,
                    "agentFailures":0,"logReviewComments":0},
      "privacy":{"widgetsEnabled":false,"includesAgentTaskNames":false,
                 "includesMemorySnippets":true,"includesFocusedAppContext":true}})");
  EXPECT_TRUE(emptyLists.activeAgents().empty());
  EXPECT_TRUE(emptyLists.needsAttention().empty());
  EXPECT_EQ(emptyLists.todayStats().agentTasksCreated(), -3);
  EXPECT_EQ(emptyLists.privacy(), TarnixWidgetPrivacySettings(false, false, true, true));
  // Fractional seconds are kept.
  const auto precise =
      decoded(withReplaced(R"("2026-12-16T02:45:12Z")", R"("2026-12-16T02:45:12.123456789Z")"));
  // Nine fractional digits survive as nanoseconds: .123456789 gives 123456789, not a value rounded
  // to micro- or milliseconds.
  EXPECT_EQ(precise.generatedAt().nanosecond(), 123456789);
}

// The path uses the $-rooted notation with .key and [index] steps. The reason must match the
// decoder's text exactly.
struct Reject {
  std::string document;
  const char* path;
  const char* reason;
};

// Because ASSERT_FALSE sits in a helper, a wrongly accepted document returns only from this
// helper, and the caller's loop goes on to the next case.
void expectRejects(const Reject& c) {
  auto result = decodeSnapshot(c.document);
  ASSERT_FALSE(result.hasValue()) << c.path << " " << c.reason;
  SCOPED_TRACE(c.document.substr(0, 200));
  // Path and reason are compared together as one DecodeError. A right reason at the wrong place
  // fails the case.
  EXPECT_EQ(result.error(), (DecodeError{c.path, c.reason})) << result.error().description();
}

// Keys match case-sensitively: "Status" and "activeagents" are unknown keys, ignored, so the real
// key reads as missing. A null followed by a value is still a duplicate. When several fields are
// bad, the error is the earliest field in the decoder's table order, not the first in the text.
TEST(SnapshotDecode, RejectsWithPathAndReason) {
  const Reject cases[] = {
      // kinds
      {withReplaced(R"("missingCredential")", R"("MissingCredential")"), "$.needsAttention[1].kind",
       R"("MissingCredential" is not a kind)"},
      {withReplaced(R"("missingCredential")", R"("expiredToken")"), "$.needsAttention[1].kind",
       R"("expiredToken" is not a kind)"},
      {withReplaced(R"("missingCredential")", "3"), "$.needsAttention[1].kind",
       "expected a kind string, found a number"},
      // presence
      {withReplaced(R"("status": "Running",)", ""), "$.activeAgents[0].status",
       "missing required key"},
      {withReplaced(R"("status": "Running")", R"("status": null)"), "$.activeAgents[0].status",
       "required key is null"},
      {withReplaced(R"("status")", R"("Status")"), "$.activeAgents[0].status",
       "missing required key"},
      {withReplaced(R"("activeAgents":)", R"("activeagents":)"), "$.activeAgents",
       "missing required key"},
      {withReplaced(R"("needsAttention":)", R"("needsAttentionList":)"), "$.needsAttention",
       "missing required key"},
      {withReplaced(R"("includesFocusedAppContext")", R"("includesFocusedAppContexts")"),
       "$.privacy.includesFocusedAppContext", "missing required key"},
      {withReplaced(R"("privacy":)", R"("privacy": null, "p":)"), "$.privacy",
       "required key is null"},
      // types
      {withReplaced(R"("caption": "Step 4 of 7")", R"("caption": 5)"), "$.activeAgents[0].caption",
       "expected a string, found a number"},
      {withReplaced(R"("activeAgents":)", R"("activeAgents": {}, "a":)"), "$.activeAgents",
       "expected an array, found an object"},
      {withReplaced(R"("todayStats":)", R"("todayStats": [1], "t":)"), "$.todayStats",
       "expected an object, found an array"},
      {withReplaced(R"("activeAgents": [)", R"("activeAgents": ["x", )"), "$.activeAgents[0]",
       "expected an object, found a string"},
      {withReplaced(R"("agentFailures": 1)", R"("agentFailures": "1")"),
       "$.todayStats.agentFailures", "expected an integer, found a string"},
      {withReplaced(R"("agentFailures": 1)", R"("agentFailures": 1.5)"),
       "$.todayStats.agentFailures", "1.5 is not a whole number"},
      {withReplaced(R"("agentFailures": 1)", R"("agentFailures": true)"),
       "$.todayStats.agentFailures", "expected an integer, found a boolean"},
      {withReplaced(R"("widgetsEnabled": true)", R"("widgetsEnabled": 1)"),
       "$.privacy.widgetsEnabled", "expected a boolean, found a number"},
      {withReplaced(R"("widgetsEnabled": true)", R"("widgetsEnabled": "true")"),
       "$.privacy.widgetsEnabled", "expected a boolean, found a string"},
      {withReplaced(R"("title": "Report failed")", R"("title": ["Report failed"])"),
       "$.needsAttention[0].title", "expected a string, found an array"},
      // timestamps, UUIDs, URLs
      {withReplaced(R"("2026-12-16T02:44:58Z")", R"("2026-12-16T02:44:58")"),
       "$.activeAgents[0].updatedAt", "no time zone"},
      {withReplaced(R"("2026-12-16T02:44:58Z")", R"("2026-12-16")"), "$.activeAgents[0].updatedAt",
       "a date without a time"},
      {withReplaced(R"("2026-12-16T02:45:12Z")", R"("2026-12-16T03:45:12+0100")"), "$.generatedAt",
       "expected the time zone offset as +HH:MM or -HH:MM"},
      {withReplaced(R"("2026-12-16T02:45:12Z")", R"("2026-02-30T03:45:12Z")"), "$.generatedAt",
       "day 30 does not exist in 2026-02"},
      {withReplaced(R"("2026-12-16T02:45:12Z")", "1797389112"), "$.generatedAt",
       "expected a date and time string, found a number"},
      {withReplaced(R"("5F0C8A2E-3B1D-4C6E-9A7F-2D4B6E8C0A1B")",
                    R"("{5F0C8A2E-3B1D-4C6E-9A7F-2D4B6E8C0A1B}")"),
       "$.activeAgents[0].id", R"("{5F0C8A2E-3B1D-4C6E-9A7F-2D4B6E8C0A1B}" is not a UUID)"},
      {withReplaced(R"("deepLink": "tarnix://agent/E2B7D4A9-6C13-4F85-9E0A-B3D6F1C8A527")",
                    R"("deepLink": "")"),
       "$.needsAttention[0].deepLink", "an empty string is not a URL"},
      {withReplaced(R"("deepLink": "tarnix://agent/E2B7D4A9-6C13-4F85-9E0A-B3D6F1C8A527")",
                    R"("deepLink": "open the logs")"),
       "$.needsAttention[0].deepLink", R"("open the logs" is not a URL reference)"},
      // duplicates
      {withReplaced(R"("title": "Refactor billing export")",
                    R"("title": "Refactor billing export", "title": "Again")"),
       "$.activeAgents[0].title", "duplicate key"},
      {withReplaced(R"("caption": "Step 4 of 7")", R"("caption": null, "caption": "Step 4 of 7")"),
       "$.activeAgents[0].caption", "duplicate key"},
      {withReplaced(R"("privacy":)", R"("privacy": {}, "privacy":)"), "$.privacy", "duplicate key"},
      // the top-level value
      {"[]", "$", "expected an object, found an array"},
      {"\"snapshot\"", "$", "expected an object, found a string"},
      {"  42 ", "$", "expected an object, found a number"},
      {"null", "$", "expected an object, found null"},
      {"{}", "$.schemaVersion", "missing required key"},
      // The earliest field in table order wins, wherever it stands in the document.
      {withReplaced(
           R"("id": "5F0C8A2E-3B1D-4C6E-9A7F-2D4B6E8C0A1B", "title": "Refactor billing export")",
           R"("title": 7, "id": "nope")"),
       "$.activeAgents[0].id", R"("nope" is not a UUID)"},
      {withReplaced(R"("title": "Refactor billing export",
     "status": "Running")",
                    R"("status": 5)"),
       "$.activeAgents[0].title", "missing required key"},
      {withReplaced(R"("schemaVersion": 1,
  "generatedAt": "2026-12-16T02:45:12Z")",
                    R"("generatedAt": "soon", "schemaVersion": "1")"),
       "$.schemaVersion", "expected an integer, found a string"},
      // The first element that fails is the error.
      {withReplaced(R"("missingCredential")", R"("x")",
                    withReplaced(R"("failedAgent")", R"("FailedAgent")")),
       "$.needsAttention[0].kind", R"("FailedAgent" is not a kind)"},
  };
  // Each case runs through the same helper, so a single run reports every mismatching case rather
  // than stopping at the first.
  for (const auto& c : cases) expectRejects(c);
}

// The whole-number cases are exact decimal arithmetic on the text. "92233720368547758070e-1" is
// 9223372036854775807.0, which is INT64_MAX and accepted. A double would round it to 2 to the 63rd
// and overflow. "0.000e99999999999999999999" is zero whatever its huge exponent, and "100e-2" is
// exactly 1.
TEST(SnapshotDecode, IntegersAreJudgedExactlyFromTheirText) {
  const struct {
    const char* text;
    std::int64_t value;
  } whole[] = {
      {"4", 4},
      {"4.0", 4},
      {"4e0", 4},
      {"4E+0", 4},
      {"1.5e1", 15},
      {"-0", 0},
      {"-0.0e-5", 0},
      {"0.000e99999999999999999999", 0},
      {"100e-2", 1},
      {"1e18", 1'000'000'000'000'000'000},
      {"9223372036854775807", INT64_MAX},
      {"-9223372036854775808", INT64_MIN},
      {"92233720368547758070e-1", INT64_MAX},
      {"0.92233720368547758070e19", INT64_MAX},
      {"-922337203685477580.8e1", INT64_MIN},
  };
  for (const auto& c : whole) {
    const auto snapshot = decoded(
        withReplaced(R"("schemaVersion": 1)", std::string(R"("schemaVersion": )") + c.text));
    // Each text becomes the value of schemaVersion, so every case passes through the same integer
    // field.
    EXPECT_EQ(snapshot.schemaVersion(), c.value) << c.text;
  }
  // "4.0000000000000000001" is rejected even though a double would round it to 4. A text longer
  // than 40 characters is quoted by its first 40 followed by "...".
  const struct {
    const char* text;
    const char* reason;
  } rejected[] = {
      {"4.5", "4.5 is not a whole number"},
      {"1e-1", "1e-1 is not a whole number"},
      {"4.0000000000000000001", "4.0000000000000000001 is not a whole number"},
      {"9223372036854775808", "9223372036854775808 is outside the signed 64-bit range"},
      {"-9223372036854775809", "-9223372036854775809 is outside the signed 64-bit range"},
      {"1e19", "1e19 is outside the signed 64-bit range"},
      {"1e99999999999999999999", "1e99999999999999999999 is outside the signed 64-bit range"},
      {"123456789012345678901234567890123456789012345",
       "1234567890123456789012345678901234567890... is outside the signed 64-bit range"},
  };
  for (const auto& c : rejected) {
    // Every rejection is expected at $.schemaVersion, with the number quoted as it was written.
    expectRejects(
        {withReplaced(R"("schemaVersion": 1)", std::string(R"("schemaVersion": )") + c.text),
         "$.schemaVersion", c.reason});
  }
}

// Documents that are not JSON reject, even where the bad bytes sit in a value that is ignored,
// and even when the document would be rejected anyway for what it holds.
TEST(SnapshotDecode, MalformedJSONAnywhereRejects) {
  // Each bad value is placed under the unknown key "extra". That key would be ignored if well
  // formed, so a rejection shows that skipped values are still checked for syntax.
  const char* values[] = {
      "[1,,2]",
      "[1,]",
      "[,1]",
      "{\"a\":1,}",
      "{,}",
      "{\"a\" 1}",
      "{\"a\":1 \"b\":2}",
      "[1 2]",
      "{\"a\":}",
      "{1:2}",
      "{\"a\"}",
      "[}",
      "{]",
      "01",
      "1.",
      ".5",
      "-",
      "1e",
      "1e+",
      "+1",
      "0x10",
      "tru",
      "truex",
      "nul",
      "nulll",
      "False",
      "NaN",
      "Infinity",
      "'a'",
      "\"\\x\"",
      "\"\\u12\"",
      "\"\\uD800\"",
      "\"\\uDC00x\"",
      "\"a\tb\"",
      "\"a\nb\"",
      "/*c*/1",
      "[1]]",
      "[1",
      "{\"a\":[}",
      "\"unclosed",
      // A string value followed by a colon, where a skipping reader would see a key.
      "[\"a\": 1]",
      "[\"a\": [1]]",
      "{\"a\": \"b\": 1}",
      "{\"a\": \"b\": \"c\"}",
  };
  for (const char* value : values) {
    // The second kind makes the document wrong for its content as well. The reason must still
    // begin "not valid JSON", so a syntax error wins over a content error.
    for (const char* kind : {R"("failedAgent")", R"("notAKind")"}) {
      const std::string document = withReplaced(
          R"("schemaVersion": 1,)", std::string(R"("schemaVersion": 1, "extra": )") + value + ",",
          withReplaced(R"("failedAgent")", kind));
      auto result = decodeSnapshot(document);
      ASSERT_FALSE(result.hasValue()) << value;
      // rfind with position 0 only looks for a match at the start, so this checks that the reason
      // begins with the prefix.
      EXPECT_EQ(result.error().reason.rfind("not valid JSON", 0), 0u)
          << value << " -> " << result.error().description();
    }
  }
  // The same in the values of known keys, which are read rather than only judged.
  // The error names the object in which the stray colon stands.
  const std::pair<std::string, const char*> inKnownKeys[] = {
      {withReplaced(R"("Step 4 of 7")", R"("Step 4 of 7": 4)"), "$.activeAgents[0]"},
      {withReplaced(R"("Report failed")", R"("Report failed": "x")"), "$.needsAttention[0]"},
      {withReplaced(R"("status": "Running")", R"("status": "Running": [1])"), "$.activeAgents[0]"},
      {withReplaced(R"("agentFailures": 1)", R"("agentFailures": 1: 2)"), "$.todayStats"},
      {withReplaced(R"("widgetsEnabled": true)", R"("widgetsEnabled": true: 1)"), "$.privacy"},
  };
  for (const auto& [document, path] : inKnownKeys) {
    auto result = decodeSnapshot(document);
    ASSERT_FALSE(result.hasValue()) << document;
    EXPECT_EQ(result.error(),
              (DecodeError{path,
                           "not valid JSON: a comma, colon, bracket or brace is missing or out of "
                           "place"}));
  }
  // Found by fuzzing: a string value and a stray colon after it, which a reader that skipped
  // the string would take for a key, after which the rest happened to line up.
  auto strayColon = decodeSnapshot(
      readFile(std::string(TARNIX_SOURCE_DIR) + "/fuzz/corpus/stray-colon-after-string.json"));
  ASSERT_FALSE(strayColon.hasValue());
  // Only the path is checked. It names the first agent object in which the stray colon stands.
  EXPECT_EQ(strayColon.error().path, "$.activeAgents[0]");
  // Anything other than whitespace after the top-level value rejects, including a second complete
  // value such as "[] []".
  const std::string trailing[] = {std::string(kDocument) + "x",
                                  std::string(kDocument) + "{}",
                                  std::string(kDocument) + ",",
                                  std::string(kDocument) + "}",
                                  "[] []",
                                  "{} 1"};
  for (const auto& document : trailing) {
    auto result = decodeSnapshot(document);
    ASSERT_FALSE(result.hasValue()) << document;
    EXPECT_EQ(result.error().reason.rfind("not valid JSON", 0), 0u) << result.error().description();
  }
}

// Each invalid sequence is placed once inside a known string and once inside an ignored one. Both
// give the same error at "$", whatever string the bytes stand in.
TEST(SnapshotDecode, OnlyUTF8IsRead) {
  const char* bytes[] = {
      "\xFF",              // never in UTF-8
      "\xC0\xAF",          // overlong '/'
      "\xED\xA0\x80",      // an encoded surrogate
      "\xE2\x82",          // cut short
      "\xF4\x90\x80\x80",  // past U+10FFFF
      "\x80",              // a lone continuation byte
  };
  for (const char* b : bytes) {
    for (const char* where : {R"("Report failed)", R"("extra)"}) {
      // For "extra" a new key is inserted after schemaVersion with the bytes as its string value.
      // For the title, the bytes are appended inside the string before its closing quote.
      const std::string document =
          withReplaced(where == std::string_view(R"("extra)") ? R"("schemaVersion": 1,)" : where,
                       where == std::string_view(R"("extra)")
                           ? std::string(R"("schemaVersion": 1, "extra": ")") + b + "\","
                           : std::string(where) + b);
      auto result = decodeSnapshot(document);
      ASSERT_FALSE(result.hasValue());
      EXPECT_EQ(result.error(), (DecodeError{"$", "invalid UTF-8"}));
    }
  }
  // Only one leading byte-order mark is skipped. The second is not JSON whitespace, so the
  // document rejects.
  auto doubleMark = decodeSnapshot("\xEF\xBB\xBF\xEF\xBB\xBF" + std::string(kDocument));
  EXPECT_FALSE(doubleMark.hasValue());
}

TEST(SnapshotDecode, HostileInputsRejectWithoutCrashing) {
  using namespace std::string_literals;
  // The 100,000-level inputs, unclosed or balanced, in ignored or known values, must reject
  // without exhausting the stack.
  const std::string deepArray(100'000, '[');
  std::string deepObjects;
  for (int i = 0; i < 100'000; ++i) deepObjects += "{\"a\":";
  const std::string cases[] = {
      "",
      "   \n\t ",
      "\xEF\xBB\xBF",
      "\0"s,
      std::string(kDocument) + "\0"s,
      withReplaced(R"("title": "Report failed")", "\"title\": \"Report\0failed\""s),
      withReplaced(R"("agentFailures": 1)", "\"agentFailures\": 1\0"s),
      withReplaced(R"("schemaVersion": 1,)", R"("schemaVersion": 1, "deep": )" + deepArray),
      withReplaced(R"("schemaVersion": 1,)",
                   R"("schemaVersion": 1, "deep": )" + deepArray + std::string(100'000, ']') + ","),
      withReplaced(R"("schemaVersion": 1,)", R"("schemaVersion": 1, "deep": )" + deepObjects + "1" +
                                                 std::string(100'000, '}') + ","),
      withReplaced(R"("activeAgents": [)", R"("activeAgents": [)" + deepArray),
      deepArray,
      deepObjects,
  };
  for (const auto& document : cases) {
    auto result = decodeSnapshot(document);
    EXPECT_FALSE(result.hasValue()) << document.substr(0, 80);
  }
  // The top-level object is level 1: 511 arrays inside it are held, 512 are one too many.
  const auto nested = [](int levels) {
    return withReplaced(R"("schemaVersion": 1,)", R"("schemaVersion": 1, "deep": )" +
                                                      std::string(levels, '[') +
                                                      std::string(levels, ']') + ",");
  };
  EXPECT_EQ(decoded(nested(511)).schemaVersion(), 1);
  EXPECT_FALSE(decodeSnapshot(nested(512)).hasValue());
  // Nesting too deep to hold is named for what it is.
  auto deep = decodeSnapshot(withReplaced(
      R"("schemaVersion": 1,)",
      R"("schemaVersion": 1, "deep": )" + deepArray + std::string(100'000, ']') + ","));
  // The balanced 100,000-level case is judged by depth, not syntax, so its reason is the nesting
  // limit.
  EXPECT_EQ(deep.error().reason, "nesting deeper than 512 levels");
}

TEST(SnapshotDecode, EveryTruncationOfTheExampleRejects) {
  // Trailing whitespace is stripped first: a prefix that cut off only whitespace would still be a
  // complete document, and accepted.
  std::string text = readFile(testing::exampleDocumentPath());
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
  ASSERT_TRUE(decodeSnapshot(text).hasValue());
  // Every prefix is tried, from empty to one byte short, each passed as a Data wrapping a view of
  // the text.
  for (std::size_t length = 0; length < text.size(); ++length) {
    const platform::foundation::Data prefix(std::string_view(text).substr(0, length));
    EXPECT_FALSE(decodeSnapshot(prefix).hasValue()) << length;
  }
}

TEST(SnapshotDecode, LargeValuesAreHeld) {
  // A title of 1 MiB, 1 << 20 bytes, must come back whole and unchanged.
  const std::string title(1 << 20, 'x');
  const auto longTitle = decoded(withReplaced(R"("Report failed")", "\"" + title + "\""));
  EXPECT_EQ(longTitle.needsAttention()[0].title(), title);

  std::string many = R"("schemaVersion": 1, "many": [0)";
  // The 200,001 elements of an ignored array, a 0 followed by empty objects, must be skipped
  // without being rejected.
  for (int i = 0; i < 200'000; ++i) many += ",{}";
  many += "],";
  EXPECT_TRUE(decodeSnapshot(withReplaced(R"("schemaVersion": 1,)", many)).hasValue());

  std::string agents = R"("activeAgents": [)";
  const std::string agent =
      R"({"id": "5F0C8A2E-3B1D-4C6E-9A7F-2D4B6E8C0A1B", "title": "t", "status": "Done",
       "updatedAt": "2026-12-16T02:44:58Z"},)";
  // Each added agent ends with a comma, so the document's own first agent follows the last one:
  // 10,000 added plus 1 gives 10,001.
  for (int i = 0; i < 10'000; ++i) agents += agent;
  EXPECT_EQ(decoded(withReplaced(R"("activeAgents": [)", agents)).activeAgents().size(), 10'001u);
}

// Each thread reads with its own parser: documents decoded at once on several threads come out
// as they do alone.
TEST(ModelConcurrency, DecodesOnManyThreadsAtOnce) {
  const std::string example = readFile(testing::exampleDocumentPath());
  const auto reference = decoded(example);
  const std::string rejected = withReplaced(R"("failedAgent")", R"("FailedAgent")");
  std::vector<std::thread> threads;
  std::vector<int> mismatches(4, 0);
  for (int t = 0; t < 4; ++t) {
    // The thread index t is captured by value so each thread keeps its own index. Capturing it by
    // reference would race with the loop that goes on changing it.
    threads.emplace_back([&, t] {
      const platform::foundation::Data data(example);
      for (int i = 0; i < 50; ++i) {
        // Odd passes decode the thread's shared example Data and must equal the reference. Even
        // passes decode a fresh Data holding a document with a bad kind, which must reject.
        auto result = decodeSnapshot(i % 2 ? data : platform::foundation::Data(rejected));
        // Each thread counts only into its own element of mismatches, so the threads never write
        // the same counter.
        if (i % 2 ? !(result && *result == reference) : result.hasValue()) ++mismatches[t];
      }
    });
  }
  for (auto& thread : threads) thread.join();
  // Comparing the whole vector shows at once which thread, if any, saw a result that differed from
  // decoding alone.
  EXPECT_EQ(mismatches, std::vector<int>(4, 0));
}

}  // namespace
}  // namespace tarnix
