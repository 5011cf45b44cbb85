// The extension's widget catalogue: the three widgets, their configurations and the bundle
// that hands them to the widget host.
#pragma once

#include <string>
#include <vector>

#include "platform/widgetkit/widget.hpp"

namespace tarnix {

class TarnixActiveAgentsWidget {
 public:
  TarnixActiveAgentsWidget() : kind("TarnixActiveAgentsWidget") {}
  platform::widgetkit::WidgetConfiguration body() const;
  const std::string kind;
};

class TarnixTodayStatsWidget {
 public:
  TarnixTodayStatsWidget() : kind("TarnixTodayStatsWidget") {}
  platform::widgetkit::WidgetConfiguration body() const;
  const std::string kind;
};

class TarnixNeedsAttentionWidget {
 public:
  TarnixNeedsAttentionWidget() : kind("TarnixNeedsAttentionWidget") {}
  platform::widgetkit::WidgetConfiguration body() const;
  const std::string kind;
};

/// The extension's principal object: lists the widgets in the order the gallery offers them.
struct TarnixWidgetsBundle : platform::widgetkit::WidgetBundle<TarnixWidgetsBundle> {
  std::vector<platform::widgetkit::AnyWidget> body() const;
  /// The shared document's location in the default file manager's container, and the check of
  /// a document against the rules the loader reads it by.
  static platform::widgetkit::DocumentServices documentServices();
};

/// The module's entry routine: hands the bundle to the host and answers 0 if that returns.
int main();

}  // namespace tarnix
