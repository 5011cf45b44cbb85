// Resolving a view in its environment: what each text says and how it is drawn is settled here,
// so that layout sees only sizes and drawing sees only facts.
#include <type_traits>
#include <utility>

#include "platform/ui/colors.hpp"
#include "platform/ui/resolved_node.hpp"

namespace platform::ui::detail {

namespace {

// The settings a view inherits from the views around it. Each modifier copies the context, changes
// one field and hands the copy to its child, so a setting reaches every view below it but none
// beside it. The defaults are the 17-point system font, the primary style, no line limit and a
// scale factor of 1.
struct Context {
  EnvironmentValues environment;
  Font font = Font::system(17);
  ShapeStyle style = HierarchicalShapeStyle::primary;
  /// The style was set on the view just around the next link (through modifiers only): the
  /// link's label then keeps it instead of taking the link colour.
  bool styleOnNextLink = false;
  std::optional<int> lineLimit;
  double minimumScaleFactor = 1;
  // A spacer takes the axis of the nearest stack around it. Inside a grid, or with no stack around
  // it at all, it is vertical.
  Axis spacerAxis = Axis::vertical;
};

// Gathered over the whole tree, not per view: the backgrounds in the order they are met, and the
// first widget URL met. The flag, not the optional, records that a URL modifier was seen, so the
// first one decides even when a later one differs.
struct WidgetParts {
  std::vector<ResolvedBackground> backgrounds;
  std::optional<foundation::URL> widgetURL;
  bool widgetURLSet = false;
};

// Walks the view tree depth first and appends resolved nodes to the vector it is handed. A view
// may add no node (an empty view), one node, or several (a group), so callers never assume one
// node per view.
class Resolver {
 public:
  explicit Resolver(WidgetParts& parts) : parts_(parts) {}

  // Dispatches on the node's content variant to the matching `visit` overload.
  void into(const AnyView& view, const Context& context, std::vector<Resolved>& out) {
    std::visit([&](const auto& node) { visit(node, context, out); }, view.node()->content);
  }

  // For places that need exactly one node: the root, a link's label and a container background. A
  // view that yields nothing gives an empty node. Two texts in a group give a vertical stack,
  // centred, with spacing 8, holding both.
  Resolved single(const AnyView& view, const Context& context) {
    std::vector<Resolved> children;
    into(view, context, children);
    if (children.empty()) return Resolved{};
    if (children.size() == 1) return std::move(children.front());
    // Several views where one is expected stand in a centred column.
    Resolved stack;
    stack.kind = Resolved::Kind::stack;
    stack.axis = Axis::vertical;
    stack.spacing = defaultSpacing;
    stack.children = std::move(children);
    return stack;
  }

 private:
  // Clears the flag for the contents of a stack, grid, link or background. A style set outside a
  // container then no longer stops a link inside it from taking the accent colour.
  static Context container(const Context& context) {
    Context inner = context;
    inner.styleOnNextLink = false;
    return inner;
  }

  // Appends nothing, so an empty view takes no place and no spacing in a stack.
  void visit(const EmptyNode&, const Context&, std::vector<Resolved>&) {}

  void visit(const TextNode& node, const Context& context, std::vector<Resolved>& out) {
    Resolved text;
    text.kind = Resolved::Kind::text;
    if (const auto* verbatimText = std::get_if<SharedText>(&node.content)) {
      text.text = *verbatimText;
    } else {
      text.text = SharedText(localizedString(std::get<LocalizedStringKey>(node.content)));
    }
    text.font = context.font;
    text.style = context.style;
    text.lineLimit = context.lineLimit;
    text.minimumScaleFactor = context.minimumScaleFactor;
    // Each text carries its colour scheme, so drawing can resolve named colours without the
    // environment.
    text.colorScheme = context.environment.colorScheme();
    out.push_back(std::move(text));
  }

  void visit(const StackNode& node, const Context& context, std::vector<Resolved>& out) {
    Resolved stack;
    stack.kind = Resolved::Kind::stack;
    stack.axis = node.axis;
    stack.horizontal = node.horizontal;
    stack.vertical = node.vertical;
    stack.spacing = node.spacing.value_or(defaultSpacing);
    Context inner = container(context);
    inner.spacerAxis = node.axis;
    // Children are appended straight into the stack, so a group inside a stack adds its views as
    // the stack's own children.
    for (const auto& child : node.children) into(child, inner, stack.children);
    out.push_back(std::move(stack));
  }

  void visit(const SpacerNode& node, const Context& context, std::vector<Resolved>& out) {
    Resolved spacer;
    spacer.kind = Resolved::Kind::spacer;
    spacer.axis = context.spacerAxis;
    spacer.length = node.minLength.value_or(defaultSpacing);
    out.push_back(std::move(spacer));
  }

  void visit(const GridNode& node, const Context& context, std::vector<Resolved>& out) {
    Resolved grid;
    grid.kind = Resolved::Kind::grid;
    grid.columns = node.columns;
    grid.horizontal = node.alignment;
    grid.spacing = node.spacing.value_or(defaultSpacing);
    Context inner = container(context);
    inner.spacerAxis = Axis::vertical;
    for (const auto& child : node.children) into(child, inner, grid.children);
    // Runs after the children are resolved. A grid given no columns lays out as one flexible
    // column.
    if (grid.columns.empty()) grid.columns.push_back(GridItem::flexible());
    out.push_back(std::move(grid));
  }

  // The context passes through unchanged, flag included. A style set around a group still counts
  // as set around a link in that group.
  void visit(const GroupNode& node, const Context& context, std::vector<Resolved>& out) {
    for (const auto& child : node.children) into(child, context, out);
  }

  void visit(const CircleNode& node, const Context& context, std::vector<Resolved>& out) {
    Resolved circle;
    circle.kind = Resolved::Kind::circle;
    // An explicit fill wins; otherwise the current style decides, so a secondary style gives the
    // named secondary colour.
    circle.color = node.fill ? *node.fill : colorOfStyle(context.style);
    circle.colorScheme = context.environment.colorScheme();
    out.push_back(std::move(circle));
  }

  void visit(const GradientNode& node, const Context& context, std::vector<Resolved>& out) {
    Resolved gradient;
    gradient.colorScheme = context.environment.colorScheme();
    gradient.kind = Resolved::Kind::gradient;
    gradient.gradient = node.gradient;
    gradient.startPoint = node.startPoint;
    gradient.endPoint = node.endPoint;
    out.push_back(std::move(gradient));
  }

  void visit(const LinkNode& node, const Context& context, std::vector<Resolved>& out) {
    Context inner = container(context);
    // With foregroundStyle(red) directly on the link, the label stays red. With a stack between
    // the style and the link, the stack cleared the flag, so the label takes the accent colour.
    if (!context.styleOnNextLink) inner.style = Color::accentColor;
    Resolved link;
    link.kind = Resolved::Kind::link;
    link.url = node.destination;
    link.children.push_back(single(node.label, inner));
    out.push_back(std::move(link));
  }

  void visit(const CompositeNode& node, const Context& context, std::vector<Resolved>& out) {
    // The body is built from the current environment, so environment modifiers above a composite
    // view change what its body returns.
    into(node.body(context.environment), context, out);
  }

  void visit(const FontModifier& node, const Context& context, std::vector<Resolved>& out) {
    Context inner = context;
    inner.font = node.font;
    into(node.child, inner, out);
  }

  void visit(const StyleModifier& node, const Context& context, std::vector<Resolved>& out) {
    Context inner = context;
    inner.style = node.style;
    // Other modifiers copy the whole context, so the flag survives a chain such as a font modifier
    // between this one and a link.
    inner.styleOnNextLink = true;
    into(node.child, inner, out);
  }

  void visit(const LineLimitModifier& node, const Context& context, std::vector<Resolved>& out) {
    Context inner = context;
    inner.lineLimit = node.limit;
    into(node.child, inner, out);
  }

  void visit(const MinimumScaleFactorModifier& node, const Context& context,
             std::vector<Resolved>& out) {
    Context inner = context;
    inner.minimumScaleFactor = node.factor;
    into(node.child, inner, out);
  }

  void visit(const LayoutPriorityModifier& node, const Context& context,
             std::vector<Resolved>& out) {
    // Every node the child produced gets the priority, for example each view of a group.
    const auto first = out.size();
    into(node.child, context, out);
    for (auto i = first; i < out.size(); ++i) out[i].priority = node.priority;
  }

  // A modifier on a group applies to each of its views, as it would on each one alone.
  template <class Wrap>
  void wrapEach(const AnyView& child, const Context& context, std::vector<Resolved>& out,
                bool keepWhenEmpty, Wrap wrap) {
    std::vector<Resolved> children;
    into(child, context, children);
    // With `keepWhenEmpty` set, a modifier around nothing still yields one wrapper around an empty
    // node. Padding around nothing yields no node at all. Padding on a group of three texts gives
    // three padding nodes.
    if (children.empty() && keepWhenEmpty) children.emplace_back();
    for (auto& inner : children) {
      Resolved wrapper = wrap();
      wrapper.children.push_back(std::move(inner));
      out.push_back(std::move(wrapper));
    }
  }

  void visit(const PaddingModifier& node, const Context& context, std::vector<Resolved>& out) {
    wrapEach(node.child, context, out, false, [&] {
      Resolved padding;
      padding.kind = Resolved::Kind::padding;
      padding.length = node.length;
      return padding;
    });
  }

  void visit(const FixedFrameModifier& node, const Context& context, std::vector<Resolved>& out) {
    // A frame keeps its size even around nothing.
    wrapEach(node.child, context, out, true, [&] {
      Resolved frame;
      frame.kind = Resolved::Kind::fixedFrame;
      frame.width = node.width;
      frame.height = node.height;
      frame.alignment = node.alignment;
      return frame;
    });
  }

  void visit(const FlexibleFrameModifier& node, const Context& context,
             std::vector<Resolved>& out) {
    wrapEach(node.child, context, out, true, [&] {
      Resolved frame;
      frame.kind = Resolved::Kind::flexibleFrame;
      frame.bounds = node.bounds;
      frame.alignment = node.bounds.alignment;
      return frame;
    });
  }

  void visit(const ContainerBackgroundModifier& node, const Context& context,
             std::vector<Resolved>& out) {
    // The background is resolved into one node and kept out of the tree, so it does not change the
    // child's layout. It is resolved before the child, so an outer background is stored before an
    // inner one.
    parts_.backgrounds.push_back({node.alignment, single(node.background, container(context))});
    into(node.child, context, out);
  }

  void visit(const WidgetURLModifier& node, const Context& context, std::vector<Resolved>& out) {
    // The outermost widget URL is the widget's.
    if (!parts_.widgetURLSet) {
      parts_.widgetURL = node.url;
      parts_.widgetURLSet = true;
    }
    // The URL is recorded before the child is visited, which is why the outer modifier is met
    // first.
    into(node.child, context, out);
  }

  void visit(const EnvironmentModifier& node, const Context& context, std::vector<Resolved>& out) {
    Context inner = context;
    // The transformed environment replaces the current one for the whole subtree, composite bodies
    // and colour schemes included.
    inner.environment = node.transform(context.environment);
    into(node.child, inner, out);
  }

  WidgetParts& parts_;
};

}  // namespace

// Resolving starts from the default context with the given environment. The widget URL stays empty
// when no URL modifier is met.
ResolvedWidget resolve(const AnyView& view, const EnvironmentValues& environment) {
  WidgetParts parts;
  Resolver resolver(parts);
  Context context;
  context.environment = environment;
  ResolvedWidget widget;
  widget.root = resolver.single(view, context);
  widget.backgrounds = std::move(parts.backgrounds);
  widget.widgetURL = std::move(parts.widgetURL);
  return widget;
}

}  // namespace platform::ui::detail
