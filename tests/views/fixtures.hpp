// Snapshots built from the records' constructors, and widgets laid out the way the catalogue
// frames them, for the view tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "model/deep_links.hpp"
#include "model/snapshot.hpp"
#include "platform/ui/view.hpp"
#include "platform/ui/widget_layout.hpp"
#include "platform/widgetkit/widget_family.hpp"
#include "views/widget_container.hpp"

namespace tarnix::fixtures {

/// The counters' extremes, which every counter must show whole.
constexpr std::int64_t maxCounter = std::numeric_limits<std::int64_t>::max();
// The counters' lower extreme, beside maxCounter.
constexpr std::int64_t minCounter = std::numeric_limits<std::int64_t>::min();

using platform::ui::DrawnNode;
using platform::ui::WidgetLayout;
using platform::widgetkit::WidgetFamily;

// The three system families, in increasing size.
inline constexpr WidgetFamily allFamilies[] = {
    WidgetFamily::systemSmall, WidgetFamily::systemMedium, WidgetFamily::systemLarge};

// On text that does not parse, this records a failure and returns a default UUID, so the test goes
// on.
inline UUID uuid(const std::string& text) {
  auto parsed = UUID::parse(text);
  EXPECT_TRUE(parsed.has_value()) << text;
  return parsed.value_or(UUID());
}

/// A distinct identifier per number, in lower case as a writer may send it.
inline UUID uuidNumber(int number) {
  char text[40];
  // The number is zero-padded to twelve digits; for example, 77 gives
  // "0000abcd-0000-4000-8000-000000000077".
  std::snprintf(text, sizeof text, "0000abcd-0000-4000-8000-%012d", number);
  return uuid(text);
}

// Falls back to the agents deep link when parsing fails, after recording the failure.
inline URL url(const std::string& text) {
  auto parsed = URL::parse(text);
  EXPECT_TRUE(parsed.has_value()) << text;
  return parsed.value_or(agentsDeepLink());
}

inline Date instant(double secondsSince1970 = 1'765'000'000) {
  return Date::fromTimeIntervalSince1970(secondsSince1970);
}

// The counter is shared by every call in the test program, and the argument to value_or is
// evaluated first, so it advances even when an id is given.
inline TarnixWidgetAgentSummary agent(std::string title, std::string status = "Running",
                                      std::optional<std::string> caption = std::nullopt,
                                      std::optional<UUID> id = std::nullopt) {
  static int next = 1;
  return TarnixWidgetAgentSummary(id.value_or(uuidNumber(next++)), std::move(title),
                                  std::move(status), std::move(caption), instant());
}

inline TarnixWidgetAttentionItem item(
    std::string title, std::optional<std::string> detail = std::nullopt,
    std::optional<URL> deepLink = std::nullopt,
    TarnixWidgetAttentionItem::Kind kind = TarnixWidgetAttentionItem::Kind::flaggedLog,
    std::optional<UUID> id = std::nullopt) {
  // Starting at 1000 keeps item ids apart from agent ids while the agent counter stays below 1000;
  // like agent(), it advances even when an id is given.
  static int next = 1000;
  return TarnixWidgetAttentionItem(id.value_or(uuidNumber(next++)), kind, std::move(title),
                                   std::move(detail), instant(), std::move(deepLink));
}

inline TarnixWidgetTodayStats zeroStats() {
  return TarnixWidgetTodayStats(0, 0, 0, 0, 0);
}

// The four flags in constructor order: only the first is on.
inline TarnixWidgetPrivacySettings defaultPrivacy() {
  return TarnixWidgetPrivacySettings(true, false, false, false);
}

inline TarnixWidgetSnapshot snapshot(std::vector<TarnixWidgetAgentSummary> agents,
                                     std::vector<TarnixWidgetAttentionItem> items = {},
                                     TarnixWidgetTodayStats stats = zeroStats(),
                                     TarnixWidgetPrivacySettings privacy = defaultPrivacy(),
                                     std::optional<std::string> memory = std::nullopt,
                                     Date generatedAt = instant()) {
  // The parameters are reordered for the constructor: stats come before items, and privacy goes
  // last.
  return TarnixWidgetSnapshot(1, generatedAt, std::move(agents), stats, std::move(items),
                              std::move(memory), privacy);
}

/// One system measurer for a whole test program, as a host keeps one.
inline const platform::ui::SystemTextMeasurer& systemMeasurer() {
  static const platform::ui::SystemTextMeasurer measurer;
  return measurer;
}

/// The content framed as the catalogue frames it, laid out at the family's size with the family
/// in the environment, as the host draws it.
template <class Content>
WidgetLayout layOut(Content content, WidgetFamily family, std::string title = "Widget",
                    URL deepLink = agentsDeepLink(),
                    const platform::ui::TextMeasurer& measurer = systemMeasurer()) {
  // The content is wrapped in the container and laid out at the family's size, with the family in
  // the environment so views can pick their layout from it.
  const TarnixWidgetContainer container(std::move(title), std::move(deepLink), std::move(content));
  const auto environment =
      platform::ui::EnvironmentValues().with<platform::widgetkit::WidgetFamilyKey>(family);
  return platform::ui::layoutWidget(platform::ui::AnyView(container),
                                    platform::widgetkit::sizeOf(family), environment, measurer);
}

// Returns copies of the matching nodes in paint order, so callers can index them freely.
inline std::vector<DrawnNode> nodesOf(const WidgetLayout& layout, DrawnNode::Type type) {
  std::vector<DrawnNode> found;
  for (const auto& node : layout.nodes) {
    if (node.type == type) found.push_back(node);
  }
  return found;
}

/// The texts below the header (the first text is the container's title), in paint order.
inline std::vector<DrawnNode> contentTexts(const WidgetLayout& layout) {
  auto texts = nodesOf(layout, DrawnNode::Type::text);
  // Drops the container's title, which is painted first; nothing is dropped when there are no
  // texts.
  if (!texts.empty()) texts.erase(texts.begin());
  return texts;
}

inline std::vector<std::string> contentStrings(const WidgetLayout& layout) {
  std::vector<std::string> strings;
  for (const auto& node : contentTexts(layout)) strings.emplace_back(*node.text);
  return strings;
}

/// The circles below the header (the first circle is the header dot).
inline std::vector<DrawnNode> contentCircles(const WidgetLayout& layout) {
  auto circles = nodesOf(layout, DrawnNode::Type::circle);
  // Drops the header dot, leaving the status dots in row order.
  if (!circles.empty()) circles.erase(circles.begin());
  return circles;
}

inline std::vector<std::string> linkURLs(const WidgetLayout& layout) {
  std::vector<std::string> urls;
  for (const auto& node : nodesOf(layout, DrawnNode::Type::link)) {
    urls.push_back(node.url ? node.url->absoluteString() : "<none>");
  }
  return urls;
}

inline platform::ui::Point centreOf(const platform::ui::Rect& frame) {
  return {frame.x + frame.width / 2, frame.y + frame.height / 2};
}

inline double bottomOf(const platform::ui::Rect& frame) {
  return frame.y + frame.height;
}
inline double trailingOf(const platform::ui::Rect& frame) {
  return frame.x + frame.width;
}

inline std::string tapAt(const WidgetLayout& layout, platform::ui::Point point) {
  const auto opened = platform::ui::hitTest(layout, point);
  return opened ? opened->absoluteString() : "<none>";
}

inline std::string familyLabel(WidgetFamily family) {
  return std::string(platform::widgetkit::familyName(family));
}

}  // namespace tarnix::fixtures
