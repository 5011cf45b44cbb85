// Today's counters: the small rows, the grid tiles and the number text they share.
#include "views/today_stats_widget_view.hpp"

#include <algorithm>
#include <limits>

#include "platform/widgetkit/widget_family.hpp"

namespace tarnix {

using namespace platform::ui;
using platform::widgetkit::WidgetFamily;

namespace {

std::string decimalText(StatFigure figure) {
  // Work on the magnitude as unsigned so that even the most negative figure has one.
  __extension__ using Magnitude = unsigned __int128;
  Magnitude magnitude = figure < 0 ? Magnitude(0) - Magnitude(figure) : Magnitude(figure);
  std::string digits;
  do {
    digits.push_back(static_cast<char>('0' + static_cast<int>(magnitude % 10)));
    magnitude /= 10;
  } while (magnitude != 0);
  if (figure < 0) digits.push_back('-');
  std::reverse(digits.begin(), digits.end());
  return digits;
}

// Counters go through the localizable "%lld" format, so a language may dress its numbers. A sum
// beyond the 64-bit range cannot be carried by that format; it is shown as its exact decimal
// rather than wrapped or clamped into a wrong number.
AnyView figureText(StatFigure value) {
  if (value >= std::numeric_limits<std::int64_t>::min() &&
      value <= std::numeric_limits<std::int64_t>::max()) {
    return Text(LocalizedStringKey("%lld", static_cast<std::int64_t>(value)));
  }
  return Text(verbatim, decimalText(value));
}

// A number is never cut or broken over lines, which would show another number: where it does
// not fit at its size it is drawn smaller, and it is laid out before its label, which takes
// what is left.
AnyView numberText(StatFigure value, double size) {
  return figureText(value)
      .font(Font::system(size, Font::Weight::bold))
      .lineLimit(1)
      .minimumScaleFactor(0.25)
      .layoutPriority(1);
}

}  // namespace

AnyView TarnixTodayStatsWidgetView::body(const EnvironmentValues& environment) const {
  const StatFigure review = StatFigure(stats_.agentFailures()) + stats_.logReviewComments();
  if (platform::widgetkit::widgetFamily(environment) == WidgetFamily::systemSmall) {
    return VStack(HorizontalAlignment::leading, 8,
                  {statRow(stats_.agentTasksCreated(), "Agents"),
                   statRow(stats_.voiceInteractions(), "Voice"), statRow(review, "Review")});
  }
  const GridItem column = GridItem::flexible(10, infinity);
  return LazyVGrid(
      {column, column}, HorizontalAlignment::leading, 10, PinnedScrollableViews::none,
      {statTile(stats_.agentTasksCreated(), "Agent tasks"),
       statTile(stats_.agentCompletions(), "Completed"),
       statTile(stats_.voiceInteractions(), "Voice"), statTile(review, "Needs review")});
}

AnyView TarnixTodayStatsWidgetView::statRow(StatFigure value, std::string label) {
  return HStack(VerticalAlignment::center, std::nullopt,
                {numberText(value, 20),
                 // Beside a number that takes the row, the label is cut rather than broken up.
                 Text(verbatim, std::move(label))
                     .font(Font::system(11, Font::Weight::medium))
                     .foregroundStyle(HierarchicalShapeStyle::secondary)
                     .lineLimit(1)});
}

AnyView TarnixTodayStatsWidgetView::statTile(StatFigure value, std::string label) {
  // The tile fills its column and keeps its content at the leading edge; no other bound is set.
  FlexibleFrame fillColumn;
  fillColumn.maxWidth = infinity;
  fillColumn.alignment = Alignment::leading;
  return VStack(HorizontalAlignment::leading, 3,
                {numberText(value, 22), Text(verbatim, std::move(label))
                                            .font(Font::system(10, Font::Weight::medium))
                                            .foregroundStyle(HierarchicalShapeStyle::secondary)
                                            .lineLimit(1)})
      .frame(fillColumn);
}

}  // namespace tarnix
