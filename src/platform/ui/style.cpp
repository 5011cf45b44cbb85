// The toolkit's constants and its one colour table, from the platform's published system colours.
#include <array>
#include <cmath>
#include <cstdio>

#include "platform/ui/colors.hpp"
#include "platform/ui/style.hpp"

namespace platform::ui {

using H = HorizontalAlignment;
using V = VerticalAlignment;

// Each constant pairs a horizontal and a vertical alignment; the unnamed axis is centred.
const Alignment Alignment::center{H::center, V::center};
const Alignment Alignment::leading{H::leading, V::center};
const Alignment Alignment::trailing{H::trailing, V::center};
const Alignment Alignment::top{H::center, V::top};
const Alignment Alignment::bottom{H::center, V::bottom};
const Alignment Alignment::topLeading{H::leading, V::top};
const Alignment Alignment::topTrailing{H::trailing, V::top};
const Alignment Alignment::bottomLeading{H::leading, V::bottom};
const Alignment Alignment::bottomTrailing{H::trailing, V::bottom};

const UnitPoint UnitPoint::topLeading{0, 0};
const UnitPoint UnitPoint::center{0.5, 0.5};
const UnitPoint UnitPoint::bottomTrailing{1, 1};

// Named colours hold only their name. The RGB value is chosen later, per appearance, by
// `resolvedColor`.
const Color Color::green = Color::named(Color::Name::green);
const Color Color::red = Color::named(Color::Name::red);
const Color Color::cyan = Color::named(Color::Name::cyan);
const Color Color::yellow = Color::named(Color::Name::yellow);
const Color Color::blue = Color::named(Color::Name::blue);
const Color Color::accentColor = Color::named(Color::Name::accent);

namespace {

// `text` is what `colorName` writes for the colour; the accent's text is "link".
struct Entry {
  Color::Name name;
  const char* text;
  Color::RGBA dark;
  Color::RGBA light;
};

// Maps 0–255 channels to 0–1, so 255 gives 1.0.
constexpr Color::RGBA rgb(int red, int green, int blue, double opacity = 1.0) {
  return {red / 255.0, green / 255.0, blue / 255.0, opacity};
}

// One row per named colour, dark appearance first. The accent is the system blue.
constexpr std::array<Entry, 8> colorTable{{
    {Color::Name::green, "green", rgb(48, 209, 88), rgb(52, 199, 89)},
    {Color::Name::red, "red", rgb(255, 69, 58), rgb(255, 59, 48)},
    {Color::Name::cyan, "cyan", rgb(100, 210, 255), rgb(50, 173, 230)},
    {Color::Name::yellow, "yellow", rgb(255, 214, 10), rgb(255, 204, 0)},
    {Color::Name::blue, "blue", rgb(10, 132, 255), rgb(0, 122, 255)},
    {Color::Name::accent, "link", rgb(10, 132, 255), rgb(0, 122, 255)},
    {Color::Name::primary, "primary", rgb(255, 255, 255), rgb(0, 0, 0)},
    {Color::Name::secondary, "secondary", rgb(255, 255, 255, 0.55), rgb(0, 0, 0, 0.5)},
}};

// A linear search over the eight rows. A name not found falls back to the first row.
const Entry& entryOf(Color::Name name) {
  for (const auto& entry : colorTable) {
    if (entry.name == name) return entry;
  }
  return colorTable.front();
}

// Clamps to 0–1, then rounds to 0–255: 0.55 gives 140.25, then 140.
int channel(double value) {
  return static_cast<int>(std::lround(std::fmin(1.0, std::fmax(0.0, value)) * 255));
}

}  // namespace

// A named colour takes its dark or light row. A fixed colour is the same in both appearances.
Color::RGBA resolvedColor(const Color& color, ColorScheme scheme) {
  if (auto name = color.name()) {
    const auto& entry = entryOf(*name);
    return scheme == ColorScheme::dark ? entry.dark : entry.light;
  }
  return *color.rgba();
}

// A colour style is that colour. A hierarchical style maps to the named primary or secondary
// colour.
Color colorOfStyle(const ShapeStyle& style) {
  if (const auto* color = std::get_if<Color>(&style)) return *color;
  return Color::named(std::get<HierarchicalShapeStyle>(style) == HierarchicalShapeStyle::primary
                          ? Color::Name::primary
                          : Color::Name::secondary);
}

// Named colours give their table text. Others give lowercase hex, adding an opacity byte only
// below full opacity: (1, 0.5, 0, 1) gives "#ff8000", since 0.5 × 255 = 127.5 rounds to 128.
std::string colorName(const Color& color) {
  if (auto name = color.name()) return entryOf(*name).text;
  const auto value = *color.rgba();
  // Ten bytes: "#", up to eight hex digits and the terminator.
  char text[10];
  if (channel(value.opacity) == 255) {
    std::snprintf(text, sizeof text, "#%02x%02x%02x", channel(value.red), channel(value.green),
                  channel(value.blue));
  } else {
    std::snprintf(text, sizeof text, "#%02x%02x%02x%02x", channel(value.red), channel(value.green),
                  channel(value.blue), channel(value.opacity));
  }
  return text;
}

// A secondary style gives "secondary", the accent gives "link".
std::string styleName(const ShapeStyle& style) {
  return colorName(colorOfStyle(style));
}

}  // namespace platform::ui
