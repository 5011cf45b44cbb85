// Fonts, colours, styles and gradients: what a view is drawn with.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <variant>
#include <vector>

namespace platform::ui {

inline constexpr double infinity = std::numeric_limits<double>::infinity();

enum class HorizontalAlignment { leading, center, trailing };
enum class VerticalAlignment { top, center, bottom };

struct Alignment {
  HorizontalAlignment horizontal = HorizontalAlignment::center;
  VerticalAlignment vertical = VerticalAlignment::center;

  static const Alignment center;
  static const Alignment leading;
  static const Alignment trailing;
  static const Alignment top;
  static const Alignment bottom;
  static const Alignment topLeading;
  static const Alignment topTrailing;
  static const Alignment bottomLeading;
  static const Alignment bottomTrailing;
  friend bool operator==(const Alignment&, const Alignment&) = default;
};

/// A point in a view's unit square: (0, 0) top-leading, (1, 1) bottom-trailing.
struct UnitPoint {
  double x = 0;
  double y = 0;
  static const UnitPoint topLeading;
  static const UnitPoint center;
  static const UnitPoint bottomTrailing;
  friend bool operator==(const UnitPoint&, const UnitPoint&) = default;
};

struct Font {
  enum class Weight { regular, medium, semibold, bold };
  enum class Design { standard };

  /// The system font (Inter, or fontconfig's sans-serif where Inter is missing).
  static Font system(double size, Weight weight = Weight::regular,
                     std::optional<Design> design = std::nullopt) {
    return Font{size, weight, design.value_or(Design::standard)};
  }

  double size = 13;
  Weight weight = Weight::regular;
  Design design = Design::standard;
  friend bool operator==(const Font&, const Font&) = default;
};

/// A colour: one of the named, appearance-adaptive system colours, or a fixed sRGB value.
class Color {
 public:
  /// `accent` is the appearance's link colour; `primary` and `secondary` are the text styles.
  enum class Name { green, red, cyan, yellow, blue, accent, primary, secondary };
  enum class RGBColorSpace { sRGB };
  struct RGBA {
    double red, green, blue, opacity;
    friend bool operator==(const RGBA&, const RGBA&) = default;
  };

  constexpr Color(RGBColorSpace space, double r, double g, double b, double opacity = 1.0)
      : value_(RGBA{r, g, b, opacity}) {
    (void)space;
  }
  static constexpr Color named(Name name) { return Color(name); }

  static const Color green;
  static const Color red;
  static const Color cyan;
  static const Color yellow;
  static const Color blue;
  /// The colour links are drawn in.
  static const Color accentColor;

  /// The named colour this is, if it is one.
  std::optional<Name> name() const {
    if (auto* n = std::get_if<Name>(&value_)) return *n;
    return std::nullopt;
  }
  /// The fixed sRGB value, if it is one.
  std::optional<RGBA> rgba() const {
    if (auto* v = std::get_if<RGBA>(&value_)) return *v;
    return std::nullopt;
  }
  friend bool operator==(const Color&, const Color&) = default;

 private:
  constexpr explicit Color(Name name) : value_(name) {}
  std::variant<Name, RGBA> value_;
};

enum class HierarchicalShapeStyle { primary, secondary };

/// What `foregroundStyle(_:)` takes.
using ShapeStyle = std::variant<HierarchicalShapeStyle, Color>;

struct Gradient {
  std::vector<Color> colors;
};

}  // namespace platform::ui
