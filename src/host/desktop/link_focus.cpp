// Moving the keyboard focus between a widget's links, and the ring that shows where it is.
#include "host/desktop/link_focus.hpp"

#include <cairo.h>

#include <cmath>

#include "platform/ui/colors.hpp"

namespace host::desktop {

std::vector<FocusableLink> focusableLinks(const platform::ui::WidgetLayout& layout) {
  std::vector<FocusableLink> links;
  for (const auto& node : layout.nodes) {
    // A link without a URL opens nothing, so a key has nothing to do there.
    if (node.type == platform::ui::DrawnNode::Type::link && node.url) {
      links.push_back({node.frame, node.url->absoluteString()});
    }
  }
  return links;
}

KeyOutcome pressKey(const std::vector<FocusableLink>& links, LinkFocus focus, FocusKey key,
                    const std::optional<std::string>& widgetURL) {
  // A focus left over from a longer list counts as none.
  if (focus && *focus >= links.size()) focus.reset();
  const std::size_t count = links.size();
  switch (key) {
    case FocusKey::tab:
      // Without links, Tab has nowhere to go inside the widget.
      if (count == 0) return {focus, std::nullopt, false};
      if (!focus) return {0, std::nullopt, true};
      if (*focus + 1 < count) return {*focus + 1, std::nullopt, true};
      return {std::nullopt, std::nullopt, true};
    case FocusKey::shiftTab:
      if (count == 0) return {focus, std::nullopt, false};
      if (!focus) return {count - 1, std::nullopt, true};
      if (*focus > 0) return {*focus - 1, std::nullopt, true};
      return {std::nullopt, std::nullopt, true};
    case FocusKey::activate:
      if (focus) return {focus, links[*focus].url, true};
      return {focus, widgetURL, true};
    case FocusKey::other:
      break;
  }
  return {focus, std::nullopt, false};
}

LinkFocus refocus(const std::vector<FocusableLink>& before, LinkFocus focus,
                  const std::vector<FocusableLink>& after) {
  if (!focus || *focus >= before.size()) return std::nullopt;
  const std::string& url = before[*focus].url;
  // Two rows may open the same URL: the one at the same rank among them keeps the focus.
  std::size_t rank = 0;
  for (std::size_t i = 0; i < *focus; ++i) rank += before[i].url == url ? 1 : 0;
  std::optional<std::size_t> last;
  for (std::size_t i = 0; i < after.size(); ++i) {
    if (after[i].url != url) continue;
    if (rank == 0) return i;
    --rank;
    last = i;
  }
  return last;
}

void drawFocusRing(cairo_t* cr, const FocusableLink& link, platform::ui::ColorScheme scheme,
                   double scale, const FocusRingStyle& style) {
  const auto color = platform::ui::resolvedColor(platform::ui::Color::accentColor, scheme);
  const double x = link.frame.x - style.outset;
  const double y = link.frame.y - style.outset;
  const double width = link.frame.width + 2 * style.outset;
  const double height = link.frame.height + 2 * style.outset;
  const double r = std::min(style.cornerRadius, std::min(width, height) / 2);
  cairo_save(cr);
  cairo_scale(cr, scale, scale);
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + width - r, y + r, r, -M_PI / 2, 0);
  cairo_arc(cr, x + width - r, y + height - r, r, 0, M_PI / 2);
  cairo_arc(cr, x + r, y + height - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
  cairo_set_source_rgba(cr, color.red, color.green, color.blue, color.opacity);
  cairo_set_line_width(cr, style.width);
  cairo_stroke(cr);
  cairo_restore(cr);
}

}  // namespace host::desktop
