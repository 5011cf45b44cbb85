// The size a widget is drawn in, and the environment value that tells a view which it is.
#pragma once

#include <optional>
#include <string_view>

#include "platform/ui/environment.hpp"
#include "platform/ui/widget_layout.hpp"

namespace platform::widgetkit {

enum class WidgetFamily { systemSmall, systemMedium, systemLarge };

/// The environment key the host sets to the family it draws in.
struct WidgetFamilyKey {
  using Value = WidgetFamily;
  static Value defaultValue() { return WidgetFamily::systemSmall; }
};

inline WidgetFamily widgetFamily(const ui::EnvironmentValues& environment) {
  return environment.get<WidgetFamilyKey>();
}

/// The widget's size in points: small 170 x 170, medium 364 x 170, large 364 x 382.
ui::Size sizeOf(WidgetFamily family);
/// `small`, `medium`, `large`: the names the host's command uses.
std::string_view familyName(WidgetFamily family);
std::optional<WidgetFamily> familyFromName(std::string_view name);

}  // namespace platform::widgetkit
