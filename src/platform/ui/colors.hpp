// The appearance-adaptive colour table: what a named colour or a text style is in dark and in
// light appearance.
#pragma once

#include <string>

#include "platform/ui/environment.hpp"
#include "platform/ui/style.hpp"

namespace platform::ui {

/// The sRGB value of `color` in `scheme`; a fixed colour is itself in every appearance.
Color::RGBA resolvedColor(const Color& color, ColorScheme scheme);

/// The colour a foreground style paints with: primary and secondary are named colours.
Color colorOfStyle(const ShapeStyle& style);

/// How the layout dump writes a colour or a style: its name ("green", "primary", "link" for the
/// accent colour), or "#rrggbb" / "#rrggbbaa" for a fixed colour.
std::string colorName(const Color& color);
std::string styleName(const ShapeStyle& style);

}  // namespace platform::ui
