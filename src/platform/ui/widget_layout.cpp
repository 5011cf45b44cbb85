// Reading a laid-out widget: which URL a tap opens, and the layout dump.
#include "platform/ui/widget_layout.hpp"

#include <cmath>
#include <cstdio>
#include <string>

#include "platform/foundation/json_text.hpp"
#include "platform/ui/colors.hpp"

namespace platform::ui {

// Answers which URL a tap opens and writes the drawn nodes as JSON for the layout dump. hitTest
// walks the nodes from the last painted back to the first and falls back to the widget URL, which
// may itself be empty. layoutNodesJSON emits one object per node in paint order: its type, its
// frame as [x,y,width,height], then the fields of that type, with numbers passed through
// appendNumber and strings escaped as JSON strings.
std::optional<foundation::URL> hitTest(const WidgetLayout& layout, Point point) {
  // A link nested in another comes after it in paint order, so the last one holding the point
  // is the innermost.
  for (auto node = layout.nodes.rbegin(); node != layout.nodes.rend(); ++node) {
    // A link node with no URL is skipped. contains is half-open: a frame at x 0 with width 100
    // holds x 99.9 but not x 100.
    if (node->type == DrawnNode::Type::link && node->url && node->frame.contains(point)) {
      return node->url;
    }
  }
  return layout.widgetURL;
}

namespace {

// Rounds to two decimals, then trims trailing zeros and a bare point: 12.5 prints as 12.50 and
// becomes 12.5, 3 prints as 3.00 and becomes 3.
void appendNumber(std::string& out, double value) {
  // Two decimals keep the dump stable across tiny floating-point differences.
  double rounded = std::round(value * 100) / 100;
  // -0.001 rounds to negative zero, which compares equal to 0; assigning 0 makes it print as 0.00
  // rather than -0.00.
  if (rounded == 0) rounded = 0;  // no "-0"
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", rounded);
  std::string number = text;
  while (number.back() == '0') number.pop_back();
  if (number.back() == '.') number.pop_back();
  out += number;
}

void appendString(std::string& out, const std::string& text) {
  foundation::appendJSONString(out, text);
}

const char* typeName(DrawnNode::Type type) {
  switch (type) {
    case DrawnNode::Type::background:
      return "background";
    case DrawnNode::Type::text:
      return "text";
    case DrawnNode::Type::circle:
      return "circle";
    case DrawnNode::Type::link:
      return "link";
  }
  return "text";
}

const char* weightName(Font::Weight weight) {
  switch (weight) {
    case Font::Weight::regular:
      return "regular";
    case Font::Weight::medium:
      return "medium";
    case Font::Weight::semibold:
      return "semibold";
    case Font::Weight::bold:
      return "bold";
  }
  return "regular";
}

}  // namespace

std::string layoutNodesJSON(const WidgetLayout& layout) {
  std::string out = "[";
  bool first = true;
  for (const auto& node : layout.nodes) {
    if (!first) out += ',';
    first = false;
    out += "{\"type\":\"";
    out += typeName(node.type);
    out += "\",\"frame\":[";
    appendNumber(out, node.frame.x);
    out += ',';
    appendNumber(out, node.frame.y);
    out += ',';
    appendNumber(out, node.frame.width);
    out += ',';
    appendNumber(out, node.frame.height);
    out += ']';
    switch (node.type) {
      case DrawnNode::Type::background: {
        out += ",\"colors\":[";
        for (std::size_t i = 0; i < node.gradientColors.size(); ++i) {
          if (i > 0) out += ',';
          appendString(out, colorName(node.gradientColors[i]));
        }
        out += ']';
        break;
      }
      case DrawnNode::Type::text: {
        out += ",\"text\":";
        // The whole resolved text is written; lines holds what is actually drawn, and truncated
        // says whether the last line was cut.
        foundation::appendJSONString(out, *node.text);
        out += ",\"font\":{\"size\":";
        appendNumber(out, node.font.size);
        out += ",\"weight\":\"";
        out += weightName(node.font.weight);
        out += "\"},\"style\":";
        appendString(out, styleName(node.style));
        out += ",\"lines\":[";
        for (std::size_t i = 0; i < node.lines.size(); ++i) {
          if (i > 0) out += ',';
          appendString(out, node.lines[i]);
        }
        out += "],\"truncated\":";
        out += node.truncated ? "true" : "false";
        break;
      }
      case DrawnNode::Type::circle:
        out += ",\"color\":";
        appendString(out, colorName(node.color));
        break;
      case DrawnNode::Type::link:
        out += ",\"url\":";
        // A link without a URL still gets the key, with an empty string.
        appendString(out, node.url ? node.url->absoluteString() : std::string());
        break;
    }
    out += '}';
  }
  out += ']';
  return out;
}

}  // namespace platform::ui
