// What a screen reader is told about a drawn widget: its texts, links and status dots as a
// tree of elements in reading order, each with the frame it was drawn in. Pure: the desktop
// host hands it to the accessibility layer, and tests read it without a display.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/widget_layout.hpp"

namespace host::desktop {

struct AccessibleElement {
  enum class Role {
    label,   ///< a text, or a counter's number read with its label
    link,    ///< a row that opens its URL; its children are what its label draws
    status,  ///< a status dot, read as what its colour means
  };
  Role role = Role::label;
  /// What is read: a text in full (also when drawn cut) up to what any widget could show, a
  /// link's texts in reading order, a status dot's meaning.
  std::string name;
  /// Said after the name: that a text is cut on screen, a link's status.
  std::string description;
  bool truncated = false;          ///< a text drawn shorter than it is
  platform::ui::Rect frame;        ///< in points from the widget's top-left corner
  std::optional<std::string> url;  ///< a link's
  std::vector<AccessibleElement> children;

  friend bool operator==(const AccessibleElement&, const AccessibleElement&) = default;
};

/// The elements a laid-out widget shows, in reading order (the order of the drawing: the
/// header, then the rows top to bottom, each row's texts in its own order).
std::vector<AccessibleElement> accessibleElements(const platform::ui::WidgetLayout& layout);

/// What of a text a screen reader is given: all of it, up to `readableCharacters` (more than a
/// large widget can show in its smallest text), then "…". A document may hold a text of
/// megabytes; the widget draws a few lines of it, and no one listens to more.
inline constexpr std::size_t readableCharacters = 2000;
std::string readableText(std::string_view text);

/// What a status dot of `color` means, as the user's language says it: "done", "needs review",
/// "running" or "other".
std::string statusWords(const platform::ui::Color& color);

/// What a text drawn shorter than it is says after its full text.
std::string truncatedWords();

}  // namespace host::desktop
