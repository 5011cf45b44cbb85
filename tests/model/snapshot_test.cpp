// The records' equality, coding keys and kinds, the empty snapshot and the deep links.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <unordered_set>
#include <vector>

#include "model/deep_links.hpp"
#include "model/snapshot.hpp"
#include "snapshot_fixture.hpp"

namespace tarnix {
namespace {

using Kind = TarnixWidgetAttentionItem::Kind;

using testing::utc;
using testing::uuid;

// Attention items that differ only in their detail, for equality checks.
TarnixWidgetAttentionItem item(std::optional<std::string> detail) {
  return TarnixWidgetAttentionItem(uuid("B61D8E3F-0A9C-4E72-95B4-C3F8A1D6E209"), Kind::flaggedLog,
                                   "Flagged", std::move(detail), utc("2026-12-16T00:05:00Z"),
                                   std::nullopt);
}

// Snapshots that differ only in privacy and attention items, with the rest fixed.
TarnixWidgetSnapshot snapshot(TarnixWidgetPrivacySettings privacy,
                              std::vector<TarnixWidgetAttentionItem> items = {}) {
  return TarnixWidgetSnapshot(1, utc("2026-12-16T02:45:12Z"), {},
                              TarnixWidgetTodayStats(1, 2, 3, 4, 5), std::move(items), std::nullopt,
                              privacy);
}

TEST(SnapshotEquality, EveryFieldCounts) {
  const TarnixWidgetPrivacySettings off(true, false, false, false);
  // Differs from off only in the last flag, so one flag is enough to make snapshots unequal.
  const TarnixWidgetPrivacySettings focused(true, false, false, true);
  EXPECT_EQ(snapshot(off), snapshot(off));
  EXPECT_NE(snapshot(off), snapshot(focused));
  // No detail is not an empty detail.
  EXPECT_NE(item(std::nullopt), item(""));
  EXPECT_EQ(item(""), item(""));
  EXPECT_NE(snapshot(off, {item(std::nullopt)}), snapshot(off, {item("")}));
  // Attention items compare as an ordered list: swapping the order or repeating an item both
  // count.
  EXPECT_NE(snapshot(off, {item("a"), item("b")}), snapshot(off, {item("b"), item("a")}));
  EXPECT_NE(snapshot(off, {item("a")}), snapshot(off, {item("a"), item("a")}));
  // Instants compare exactly, whatever zone they were written in.
  const TarnixWidgetAgentSummary agent(uuid("5F0C8A2E-3B1D-4C6E-9A7F-2D4B6E8C0A1B"), "t", "s",
                                       std::nullopt, utc("2026-12-16T03:00:00+01:00"));
  // 03:00+01:00 and 02:00Z are the same instant, so the agents are equal.
  EXPECT_EQ(agent, TarnixWidgetAgentSummary(agent.id(), "t", "s", std::nullopt,
                                            utc("2026-12-16T02:00:00Z")));
  // One nanosecond apart is enough to be unequal, so instants keep nanosecond precision.
  EXPECT_NE(agent, TarnixWidgetAgentSummary(agent.id(), "t", "s", std::nullopt,
                                            utc("2026-12-16T02:00:00.000000001Z")));
}

TEST(SnapshotCodingKeys, CaseToTextAndBack) {
  using SnapshotKey = TarnixWidgetSnapshot::CodingKeys;
  using AgentKey = TarnixWidgetAgentSummary::CodingKeys;
  using StatsKey = TarnixWidgetTodayStats::CodingKeys;
  using ItemKey = TarnixWidgetAttentionItem::CodingKeys;
  using PrivacyKey = TarnixWidgetPrivacySettings::CodingKeys;
  EXPECT_EQ(stringValue(SnapshotKey::latestMemorySummary), "latestMemorySummary");
  EXPECT_EQ(stringValue(AgentKey::updatedAt), "updatedAt");
  EXPECT_EQ(stringValue(StatsKey::logReviewComments), "logReviewComments");
  EXPECT_EQ(stringValue(ItemKey::deepLink), "deepLink");
  EXPECT_EQ(stringValue(PrivacyKey::includesFocusedAppContext), "includesFocusedAppContext");
  // Every integer from 0 to 6 is cast to a snapshot key, one for each of the seven top-level
  // fields. Each must map to its text and back.
  for (int i = 0; i < 7; ++i) {
    const auto key = static_cast<SnapshotKey>(i);
    EXPECT_EQ(codingKey<SnapshotKey>(stringValue(key)), key);
  }
  // The attention item has six keys, 0 to 5, checked the same way.
  for (int i = 0; i < 6; ++i) {
    const auto key = static_cast<ItemKey>(i);
    EXPECT_EQ(codingKey<ItemKey>(stringValue(key)), key);
  }
  // The three smaller records are checked with one key each.
  EXPECT_EQ(codingKey<AgentKey>("caption"), AgentKey::caption);
  EXPECT_EQ(codingKey<StatsKey>("agentFailures"), StatsKey::agentFailures);
  EXPECT_EQ(codingKey<PrivacyKey>("widgetsEnabled"), PrivacyKey::widgetsEnabled);
  // Keys match exactly; a key of another record is none of this one's.
  EXPECT_EQ(codingKey<AgentKey>("Caption"), std::nullopt);
  EXPECT_EQ(codingKey<AgentKey>("kind"), std::nullopt);
  // Both the empty text and a trailing space miss, since keys are neither trimmed nor matched on
  // prefix.
  EXPECT_EQ(codingKey<SnapshotKey>(""), std::nullopt);
  EXPECT_EQ(codingKey<PrivacyKey>("widgetsEnabled "), std::nullopt);
}

TEST(SnapshotKind, RawStringsAreTheCaseNames) {
  const std::pair<Kind, const char*> kinds[] = {{Kind::failedAgent, "failedAgent"},
                                                {Kind::missingPermission, "missingPermission"},
                                                {Kind::missingCredential, "missingCredential"},
                                                {Kind::flaggedLog, "flaggedLog"},
                                                {Kind::staleSnapshot, "staleSnapshot"}};
  // Each kind's raw text is its case name, and parsing that text gives the same kind back.
  for (const auto& [kind, text] : kinds) {
    EXPECT_EQ(rawValue(kind), text);
    EXPECT_EQ(kindFromRawValue(text), kind);
  }
  // Parsing is exact: case, trailing space, empty text and unknown names all give nullopt.
  for (const char* text : {"FailedAgent", "failedagent", "failedAgent ", "", "newKind"}) {
    EXPECT_EQ(kindFromRawValue(text), std::nullopt) << text;
  }
  // Kind can be hashed, and equal kinds collapse, so three inserts leave two.
  std::unordered_set<Kind> set{Kind::flaggedLog, Kind::flaggedLog, Kind::staleSnapshot};
  EXPECT_EQ(set.size(), 2u);
}

TEST(EmptySnapshot, HoldsNothingAndIsAlwaysTheSame) {
  const TarnixWidgetSnapshot& empty = TarnixWidgetSnapshot::empty();
  EXPECT_EQ(empty.schemaVersion(), 1);
  EXPECT_TRUE(empty.activeAgents().empty());
  EXPECT_EQ(empty.todayStats(), TarnixWidgetTodayStats(0, 0, 0, 0, 0));
  EXPECT_TRUE(empty.needsAttention().empty());
  EXPECT_EQ(empty.latestMemorySummary(), std::nullopt);
  EXPECT_EQ(empty.privacy(), TarnixWidgetPrivacySettings(true, false, false, false));
  // Made at the first call, now or earlier in this process: never in the future.
  EXPECT_LE(empty.generatedAt(), Date(std::chrono::system_clock::now()));
  // Each call returns the same object, not just an equal one.
  EXPECT_EQ(&TarnixWidgetSnapshot::empty(), &empty);
  EXPECT_EQ(TarnixWidgetSnapshot::empty().generatedAt(), empty.generatedAt());
}

TEST(DeepLinks, FixedAndPerAgentLinks) {
  EXPECT_EQ(agentsDeepLink().absoluteString(), "tarnix://agents");
  EXPECT_EQ(logsDeepLink().absoluteString(), "tarnix://logs");
  // logsDeepLink returns a reference to one stored URL, equal to the parsed text.
  EXPECT_EQ(&logsDeepLink(), &logsDeepLink());
  EXPECT_EQ(logsDeepLink(), *URL::parse("tarnix://logs"));
  // Lowercase UUID input is written uppercase in the link path.
  EXPECT_EQ(agentDeepLink(uuid("5f0c8a2e-3b1d-4c6e-9a7f-2d4b6e8c0a1b")).absoluteString(),
            "tarnix://agent/5F0C8A2E-3B1D-4C6E-9A7F-2D4B6E8C0A1B");
  // The all-zero UUID still makes a link under the tarnix scheme.
  EXPECT_EQ(agentDeepLink(UUID()).absoluteString(),
            "tarnix://agent/00000000-0000-0000-0000-000000000000");
  EXPECT_EQ(agentDeepLink(UUID()).scheme(), "tarnix");
}

// Threads that meet at the first use all get the one value made then.
TEST(ModelConcurrency, SharedValuesMadeOnceWhenThreadsMeet) {
  constexpr int kThreads = 8;
  // A countdown barrier: each thread decrements, then spins until all have. This makes the first
  // calls to the shared values happen as close together as possible.
  std::atomic<int> waiting{kThreads};
  std::vector<const TarnixWidgetSnapshot*> snapshots(kThreads);
  std::vector<Date> dates(kThreads);
  std::vector<const URL*> agents(kThreads), logs(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    // i is captured by value, so each thread writes only its own slots. The vectors are shared by
    // reference.
    threads.emplace_back([&, i] {
      waiting.fetch_sub(1);
      while (waiting.load() > 0) {
      }
      snapshots[i] = &TarnixWidgetSnapshot::empty();
      dates[i] = snapshots[i]->generatedAt();
      agents[i] = &agentsDeepLink();
      logs[i] = &logsDeepLink();
    });
  }
  // Joining before the checks makes every thread's writes visible to this thread.
  for (auto& thread : threads) thread.join();
  // Every thread must have seen the same empty snapshot, date and link objects as thread 0.
  for (int i = 1; i < kThreads; ++i) {
    EXPECT_EQ(snapshots[i], snapshots[0]);
    EXPECT_EQ(dates[i], dates[0]);
    EXPECT_EQ(agents[i], agents[0]);
    EXPECT_EQ(logs[i], logs[0]);
  }
  EXPECT_EQ(agents[0]->absoluteString(), "tarnix://agents");
  EXPECT_EQ(logs[0]->absoluteString(), "tarnix://logs");
}

}  // namespace
}  // namespace tarnix
