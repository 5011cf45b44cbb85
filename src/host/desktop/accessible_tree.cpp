// The drawn widget as a screen reader reads it: built from the layout's paint order, where a
// link comes right before the texts and dots of its label, all drawn inside its frame.
#include "host/desktop/accessible_tree.hpp"

#include <algorithm>

#include "platform/ui/view.hpp"

namespace host::desktop {

using platform::ui::DrawnNode;
using platform::ui::Rect;
using Role = AccessibleElement::Role;

namespace {

// Frames are laid out in fractions of a point; a label may stick out of its link by rounding.
constexpr double slack = 0.5;

bool inside(const Rect& inner, const Rect& outer) {
  return inner.x >= outer.x - slack && inner.y >= outer.y - slack &&
         inner.x + inner.width <= outer.x + outer.width + slack &&
         inner.y + inner.height <= outer.y + outer.height + slack;
}

Rect united(const Rect& a, const Rect& b) {
  const double left = std::min(a.x, b.x);
  const double top = std::min(a.y, b.y);
  const double right = std::max(a.x + a.width, b.x + b.width);
  const double bottom = std::max(a.y + a.height, b.y + b.height);
  return {left, top, right - left, bottom - top};
}

// A counter's number, as "%lld" writes it.
bool isNumber(std::string_view text) {
  const std::size_t digits = !text.empty() && text.front() == '-' ? 1 : 0;
  return text.size() > digits &&
         std::all_of(text.begin() + static_cast<std::ptrdiff_t>(digits), text.end(),
                     [](char c) { return c >= '0' && c <= '9'; });
}

AccessibleElement label(const DrawnNode& node) {
  AccessibleElement element;
  element.role = Role::label;
  element.name = readableText(*node.text);
  element.truncated = node.truncated;
  if (node.truncated) element.description = truncatedWords();
  element.frame = node.frame;
  return element;
}

class Builder {
 public:
  explicit Builder(const std::vector<DrawnNode>& nodes) : nodes_(nodes) {}

  // The elements of the nodes from `next_` on that lie inside `container` (all of them without
  // one), leaving `next_` at the first node outside it.
  std::vector<AccessibleElement> collect(const std::optional<Rect>& container) {
    std::vector<AccessibleElement> out;
    while (next_ < nodes_.size()) {
      const DrawnNode& node = nodes_[next_];
      if (container && !inside(node.frame, *container)) break;
      ++next_;
      switch (node.type) {
        case DrawnNode::Type::background:
          break;
        case DrawnNode::Type::text:
          // An empty text is drawn as nothing and has nothing to read.
          if (!node.text->empty()) out.push_back(text(node, container));
          break;
        case DrawnNode::Type::circle:
          // Inside a row a dot tells the row's status; the header's dot is the same green in
          // every widget and state, and tells nothing.
          if (container) out.push_back(status(node));
          break;
        case DrawnNode::Type::link:
          out.push_back(link(node));
          break;
      }
    }
    return out;
  }

 private:
  // A number alone means nothing when read: a counter's number is read with the label drawn
  // next after it, beside or under it ("11 Agent tasks").
  AccessibleElement text(const DrawnNode& node, const std::optional<Rect>& container) {
    AccessibleElement element = label(node);
    if (!isNumber(*node.text) || next_ >= nodes_.size()) return element;
    const DrawnNode& after = nodes_[next_];
    if (after.type != DrawnNode::Type::text || after.text->empty() || isNumber(*after.text) ||
        (container && !inside(after.frame, *container))) {
      return element;
    }
    ++next_;
    element.name += " ";
    element.name += readableText(*after.text);
    element.frame = united(node.frame, after.frame);
    element.truncated = after.truncated;
    if (after.truncated) element.description = truncatedWords();
    return element;
  }

  static AccessibleElement status(const DrawnNode& node) {
    AccessibleElement element;
    element.role = Role::status;
    element.name = statusWords(node.color);
    element.frame = node.frame;
    return element;
  }

  AccessibleElement link(const DrawnNode& node) {
    AccessibleElement element;
    element.role = Role::link;
    element.frame = node.frame;
    if (node.url) element.url = node.url->absoluteString();
    element.children = collect(node.frame);
    for (const auto& child : element.children) {
      if (child.role == Role::label) {
        element.name += (element.name.empty() ? "" : ", ") + child.name;
      } else if (child.role == Role::status && element.description.empty()) {
        element.description = child.name;
      }
    }
    return element;
  }

  const std::vector<DrawnNode>& nodes_;
  std::size_t next_ = 0;
};

}  // namespace

std::vector<AccessibleElement> accessibleElements(const platform::ui::WidgetLayout& layout) {
  return Builder(layout.nodes).collect(std::nullopt);
}

std::string readableText(std::string_view text) {
  std::size_t characters = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    // A character starts at every byte but a continuation byte.
    if ((static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) continue;
    if (characters++ == readableCharacters) return std::string(text.substr(0, at)) + "…";
  }
  return std::string(text);
}

std::string statusWords(const platform::ui::Color& color) {
  // The meaning the active agents' rows give each colour; any colour of its own is "other".
  using Name = platform::ui::Color::Name;
  const auto name = color.name();
  if (name == Name::green) return platform::ui::localizedString("done");
  if (name == Name::red) return platform::ui::localizedString("needs review");
  if (name == Name::cyan) return platform::ui::localizedString("running");
  return platform::ui::localizedString("other");
}

std::string truncatedWords() {
  return platform::ui::localizedString("cut");
}

}  // namespace host::desktop
