// Helpers for the toolkit's tests: layouts measured with the fixed-advance measurer (10-point
// text: 5 points a character, 12.5 points a line) and lookups into the drawn nodes.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/foundation/url.hpp"
#include "platform/ui/view.hpp"
#include "platform/ui/widget_layout.hpp"

namespace platform::ui {

inline void PrintTo(const Rect& f, std::ostream* out) {
  *out << "[" << f.x << ", " << f.y << ", " << f.width << ", " << f.height << "]";
}

namespace testing {

inline AnyView T(std::string text) {
  return Text(verbatim, std::move(text));
}

inline foundation::URL url(const std::string& text) {
  auto parsed = foundation::URL::parse(text);
  EXPECT_TRUE(parsed.has_value()) << text;
  return *parsed;
}

/// One system measurer for a whole test program, as a host keeps one.
inline const SystemTextMeasurer& systemMeasurer() {
  static const SystemTextMeasurer measurer;
  return measurer;
}

/// Lays `view` out at the top-leading corner of a `size` widget with 10-point fixed-advance text.
inline WidgetLayout layOut(const AnyView& view, Size size,
                           const EnvironmentValues& environment = {}) {
  static const FixedAdvanceTextMeasurer measurer;
  FlexibleFrame topLeading;
  topLeading.maxWidth = infinity;
  topLeading.maxHeight = infinity;
  topLeading.alignment = Alignment::topLeading;
  return layoutWidget(view.font(Font::system(10)).frame(topLeading), size, environment, measurer);
}

inline std::vector<const DrawnNode*> nodesOf(const WidgetLayout& layout, DrawnNode::Type type) {
  std::vector<const DrawnNode*> found;
  for (const auto& node : layout.nodes) {
    if (node.type == type) found.push_back(&node);
  }
  return found;
}

inline std::vector<Rect> framesOf(const WidgetLayout& layout, DrawnNode::Type type) {
  std::vector<Rect> frames;
  for (const auto* node : nodesOf(layout, type)) frames.push_back(node->frame);
  return frames;
}

}  // namespace testing
}  // namespace platform::ui
