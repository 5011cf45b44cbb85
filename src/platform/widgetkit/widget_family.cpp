// Widget families: their sizes in points and their names.
#include "platform/widgetkit/widget_family.hpp"

namespace platform::widgetkit {

// The trailing return covers a value outside the three enumerators, for example one made by a
// cast, and answers the small size.
ui::Size sizeOf(WidgetFamily family) {
  switch (family) {
    case WidgetFamily::systemSmall:
      return {170, 170};
    case WidgetFamily::systemMedium:
      return {364, 170};
    case WidgetFamily::systemLarge:
      return {364, 382};
  }
  return {170, 170};
}

std::string_view familyName(WidgetFamily family) {
  switch (family) {
    case WidgetFamily::systemSmall:
      return "small";
    case WidgetFamily::systemMedium:
      return "medium";
    case WidgetFamily::systemLarge:
      return "large";
  }
  return "small";
}

// Tries each family's name in turn. The match is exact and case-sensitive: "large" gives
// `systemLarge`, while "Large" or an empty name gives `std::nullopt`.
std::optional<WidgetFamily> familyFromName(std::string_view name) {
  for (auto family :
       {WidgetFamily::systemSmall, WidgetFamily::systemMedium, WidgetFamily::systemLarge}) {
    if (familyName(family) == name) return family;
  }
  return std::nullopt;
}

}  // namespace platform::widgetkit
