// The needs-attention list: row limit by family and each row's link.
#include "views/needs_attention_widget_view.hpp"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <span>
#include <vector>

#include "model/deep_links.hpp"
#include "views/empty_widget_message.hpp"

namespace tarnix {

using namespace platform::ui;
using platform::widgetkit::WidgetFamily;

AnyView TarnixNeedsAttentionWidgetView::body(const EnvironmentValues& environment) const {
  const auto family = platform::widgetkit::widgetFamily(environment);
  if (snapshot_.needsAttention().empty()) return EmptyWidgetMessage("Nothing to review");

  // The texts are shared with the drawn widget rather than copied: they may be long.
  const auto texts = std::make_shared<const TarnixWidgetSnapshot>(snapshot_);
  const auto& items = texts->needsAttention();
  const std::size_t limit = family == WidgetFamily::systemLarge ? 5 : 3;
  const std::span<const TarnixWidgetAttentionItem> shown(items.data(),
                                                         std::min(items.size(), limit));
  return VStack(
      HorizontalAlignment::leading, 8,
      {ForEach(shown, [&](const auto& item) { return attentionRow(item, family, texts); })});
}

AnyView TarnixNeedsAttentionWidgetView::attentionRow(
    const TarnixWidgetAttentionItem& item, WidgetFamily family,
    const std::shared_ptr<const void>& texts) const {
  std::vector<AnyView> lines{Text(verbatim, SharedText(item.title(), texts))
                                 .font(Font::system(12, Font::Weight::semibold))
                                 .lineLimit(1)};
  if (family != WidgetFamily::systemSmall && item.detail()) {
    lines.push_back(Text(verbatim, SharedText(*item.detail(), texts))
                        .font(Font::system(10, Font::Weight::regular))
                        .foregroundStyle(HierarchicalShapeStyle::secondary)
                        .lineLimit(2));
  }
  // An item's own link is kept whatever its scheme: it may open a page outside the application.
  const URL& destination = item.deepLink() ? *item.deepLink() : logsDeepLink();
  return Link(destination, VStack(HorizontalAlignment::leading, 3, std::move(lines)))
      .foregroundStyle(HierarchicalShapeStyle::primary);
}

}  // namespace tarnix
