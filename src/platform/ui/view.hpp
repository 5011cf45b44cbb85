// View values: the primitives and modifiers widget views are built from. A view is an
// immutable value; a composite view is any type with `body(const EnvironmentValues&)`,
// resolved by the toolkit with the environment of the place it is laid out in.
#pragma once

#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/foundation/url.hpp"
#include "platform/ui/environment.hpp"
#include "platform/ui/style.hpp"

namespace platform::ui {

namespace detail {
struct ViewNode;
}

class AnyView;

/// A type whose `body` builds its view from the environment.
template <class V>
concept CompositeView = requires(const V& view, const EnvironmentValues& environment) {
  { view.body(environment) } -> std::convertible_to<AnyView>;
};

enum class ContainerBackgroundPlacement { widget };

/// The bounds of a flexible frame; an unset bound takes the child's own size.
struct FlexibleFrame {
  std::optional<double> minWidth;
  std::optional<double> idealWidth;
  std::optional<double> maxWidth;
  std::optional<double> minHeight;
  std::optional<double> idealHeight;
  std::optional<double> maxHeight;
  Alignment alignment = Alignment::center;
};

/// A type-erased view value, cheap to copy: it shares its immutable node.
class AnyView {
 public:
  /// An empty view: takes no space and no spacing in a stack.
  AnyView();
  template <CompositeView V>
  AnyView(V view)  // NOLINT: a composite view converts implicitly, as a view does in a builder
      : AnyView(composite([view = std::move(view)](const EnvironmentValues& environment) {
          return AnyView(view.body(environment));
        })) {}

  AnyView font(Font font) const;
  AnyView foregroundStyle(ShapeStyle style) const;
  AnyView lineLimit(std::optional<int> limit) const;
  /// A text that would be cut at its font's size is drawn smaller instead, just enough to fit,
  /// down to `factor` of that size; past it, it is cut as usual.
  AnyView minimumScaleFactor(double factor) const;
  /// A stack offers its length to children of higher priority first, keeping back only what
  /// the others need at least; the default priority is 0.
  AnyView layoutPriority(double priority) const;
  AnyView padding(double length) const;
  /// A fixed frame: proposes exactly this size and places the child at `alignment`.
  AnyView frame(double width, double height, Alignment alignment = Alignment::center) const;
  AnyView frame(const FlexibleFrame& bounds) const;
  /// The widget's background, covering the whole widget under the content.
  AnyView containerBackground(ContainerBackgroundPlacement placement, Alignment alignment,
                              AnyView content) const;
  /// The URL a tap outside every link of the widget opens.
  AnyView widgetURL(std::optional<foundation::URL> url) const;

  template <class Key>
  AnyView environment(typename Key::Value value) const {
    return transformEnvironment([value](const EnvironmentValues& environment) {
      return environment.template with<Key>(value);
    });
  }
  AnyView transformEnvironment(
      std::function<EnvironmentValues(const EnvironmentValues&)> transform) const;

  const std::shared_ptr<const detail::ViewNode>& node() const { return node_; }
  explicit AnyView(std::shared_ptr<const detail::ViewNode> node) : node_(std::move(node)) {}

 private:
  static AnyView composite(std::function<AnyView(const EnvironmentValues&)> body);
  std::shared_ptr<const detail::ViewNode> node_;
};

/// A text held without copying: characters that `owner` keeps alive, or a string of its own.
/// A document's texts reach the drawn widget this way however long they are.
class SharedText {
 public:
  SharedText() = default;
  explicit SharedText(std::string text) {
    auto owned = std::make_shared<const std::string>(std::move(text));
    text_ = *owned;
    owner_ = std::move(owned);
  }
  SharedText(std::string_view text, std::shared_ptr<const void> owner)
      : owner_(std::move(owner)), text_(text) {}

  std::string_view operator*() const { return text_; }
  const std::string_view* operator->() const { return &text_; }

  /// The same characters, wherever they are held.
  friend bool operator==(const SharedText& a, const SharedText& b) {
    return (a.text_.data() == b.text_.data() && a.text_.size() == b.text_.size()) ||
           a.text_ == b.text_;
  }

 private:
  std::shared_ptr<const void> owner_;
  std::string_view text_;
};

/// Tag for a text shown exactly as given, never looked up for translation.
struct VerbatimTag {};
inline constexpr VerbatimTag verbatim{};

/// A localizable text: a literal key, or the format "%lld" with one signed 64-bit argument.
class LocalizedStringKey {
 public:
  LocalizedStringKey(const char* literal) : key_(literal) {}  // NOLINT: literals convert
  explicit LocalizedStringKey(std::string literal) : key_(std::move(literal)) {}
  LocalizedStringKey(std::string format, std::int64_t argument)
      : key_(std::move(format)), argument_(argument) {}

  const std::string& key() const { return key_; }
  const std::optional<std::int64_t>& argument() const { return argument_; }
  friend bool operator==(const LocalizedStringKey&, const LocalizedStringKey&) = default;

 private:
  std::string key_;
  std::optional<std::int64_t> argument_;
};

/// The text shown for a key: its translation from the gettext catalogue, else the key itself,
/// with "%lld" filled in with the argument in decimal.
std::string localizedString(const LocalizedStringKey& key);
/// Points the lookups at a catalogue: gettext domain and the directory holding
/// `<language>/LC_MESSAGES/<domain>.mo`.
void setLocalizationCatalogue(const std::string& domain, const std::string& directory);

AnyView Text(VerbatimTag, std::string text);
AnyView Text(VerbatimTag, SharedText text);
AnyView Text(LocalizedStringKey key);

AnyView EmptyView();
AnyView VStack(HorizontalAlignment alignment, std::optional<double> spacing,
               std::vector<AnyView> content);
AnyView HStack(VerticalAlignment alignment, std::optional<double> spacing,
               std::vector<AnyView> content);
/// Takes the free length along its stack, at least `minLength` (8 points when none is given).
AnyView Spacer(std::optional<double> minLength = std::nullopt);

struct GridItem {
  struct Flexible {
    double minimum = 10;
    double maximum = infinity;
  };
  static GridItem flexible(double minimum = 10, double maximum = infinity) {
    return GridItem{Flexible{minimum, maximum}, std::nullopt, std::nullopt};
  }
  Flexible size;
  std::optional<double> spacing;
  std::optional<Alignment> alignment;
};
enum class PinnedScrollableViews { none };

AnyView LazyVGrid(std::vector<GridItem> columns, HorizontalAlignment alignment,
                  std::optional<double> spacing, PinnedScrollableViews pinnedViews,
                  std::vector<AnyView> content);

/// The children of a `ForEach`: they stand in the enclosing stack as its own children.
AnyView Group(std::vector<AnyView> children, std::vector<std::string> ids);

/// One child per element, in order, each keyed by the element's `id()`.
template <class Collection, class Content>
AnyView ForEach(const Collection& data, Content content) {
  std::vector<AnyView> children;
  std::vector<std::string> ids;
  for (const auto& element : data) {
    children.push_back(AnyView(content(element)));
    ids.push_back(element.id().uuidString());
  }
  return Group(std::move(children), std::move(ids));
}

class Circle {
 public:
  /// The circle filled with a colour: plain fill, antialiased.
  AnyView fill(Color color) const;
  /// Unfilled, a circle is drawn in the foreground style.
  operator AnyView() const;  // NOLINT
};

AnyView LinearGradient(Gradient gradient, UnitPoint startPoint, UnitPoint endPoint);
/// A tap on the label opens `destination`. The label is drawn in the link colour unless a
/// foreground style is set on the link or nearer to the text.
AnyView Link(foundation::URL destination, AnyView label);

}  // namespace platform::ui
