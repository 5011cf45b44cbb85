// The needs-attention widget's view: the first attention items, each a link to its own screen.
#pragma once

#include <memory>
#include <utility>

#include "model/snapshot.hpp"
#include "platform/ui/environment.hpp"
#include "platform/ui/view.hpp"
#include "platform/widgetkit/widget_family.hpp"

namespace tarnix {

/// Shows up to 3 items (5 in the large family) in the document's order, each with its title and,
/// outside the small family, its detail. Every kind is drawn alike.
class TarnixNeedsAttentionWidgetView {
 public:
  explicit TarnixNeedsAttentionWidgetView(TarnixWidgetSnapshot snapshot)
      : snapshot_(std::move(snapshot)) {}

  const TarnixWidgetSnapshot& snapshot() const { return snapshot_; }
  platform::ui::AnyView body(const platform::ui::EnvironmentValues& environment) const;

 private:
  /// `texts` keeps the item's texts alive for as long as the drawn widget shows them.
  platform::ui::AnyView attentionRow(const TarnixWidgetAttentionItem& item,
                                     platform::widgetkit::WidgetFamily family,
                                     const std::shared_ptr<const void>& texts) const;

  TarnixWidgetSnapshot snapshot_;
};

}  // namespace tarnix
