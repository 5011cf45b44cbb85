// The accessible objects of a widget window, built from its laid-out nodes through ATK.
#include "host/desktop/accessible.hpp"

#include <gtk/gtk-a11y.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/desktop/widget_window.hpp"

namespace {

using host::desktop::WidgetWindow;
using platform::ui::DrawnNode;

// What one accessible object stands for: a drawn node of the window's current layout.
struct NodeFacts {
  // The window whose `openLink` the click action calls; `AreaFacts`' destructor sets it to null
  // when the area goes, and from then on `nodeDoAction` returns FALSE.
  WidgetWindow* owner = nullptr;
  // The area whose GDK window gives the screen origin in `nodeExtents`; set to null together with
  // `owner`, after which screen extents are counted from 0,0.
  GtkWidget* area = nullptr;
  // Copied from the layout node, in the area's coordinates, so the object keeps answering after
  // the layout it came from is replaced.
  platform::ui::Rect frame;
  // A non-empty URL is what makes a node focusable, gives it its one action and lets
  // `widgetAreaFocusChanged` count it as a link.
  std::string url;  ///< a link's; empty for the others
  // The node's place in `AreaFacts::children`, reported as its index in the parent;
  // `widgetAreaChanged` takes it from the vector's size just before pushing, so the two agree.
  int index = 0;
  // Changed only by `widgetAreaFocusChanged`, so the focused-state signal fires only when the
  // value really changes.
  bool focused = false;
};

// Declared ahead because `AreaFacts`' destructor uses it. It is defined after
// `TarnixNodeAccessible`, whose layout it reads.
NodeFacts* nodeFacts(gpointer object);

// The accessible objects of one area, held by the area. An assistive technology may hold on
// to one after its window is gone: it then stands for nothing and does nothing.
struct AreaFacts {
  // Set by `newWidgetArea` and never cleared, so `widgetAreaChanged` dereferences it without a
  // check.
  WidgetWindow* owner = nullptr;
  // One reference each, in accessible child order; dropped in the destructor below or when
  // `widgetAreaChanged` rebuilds.
  std::vector<AtkObject*> children;
  // Runs as the area's data destroy-notify. Each child is detached before its reference is
  // dropped, so an object an assistive technology still holds no longer reaches a window or an
  // area that is gone.
  ~AreaFacts() {
    for (auto* child : children) {
      nodeFacts(child)->owner = nullptr;
      nodeFacts(child)->area = nullptr;
      g_object_unref(child);
    }
  }
};

// The key under which `newWidgetArea` stores the `AreaFacts` on the area and `areaFacts` finds
// them again.
constexpr const char* areaKey = "tarnix-widget-area";

// Null for a null widget or for one without the data; callers read null as "no children" or "do
// nothing".
AreaFacts* areaFacts(GtkWidget* area) {
  return area != nullptr ? static_cast<AreaFacts*>(g_object_get_data(G_OBJECT(area), areaKey))
                         : nullptr;
}

}  // namespace

extern "C" {

// Adds nothing to the drawing area. The type exists so its class_init can give every instance the
// accessible type and role below.
struct TarnixWidgetArea {
  GtkDrawingArea parent;
};
struct TarnixWidgetAreaClass {
  GtkDrawingAreaClass parent_class;
};
// Holds no state of its own: the children come from the widget's `AreaFacts`, reached through the
// vtable slots set in class_init.
struct TarnixWidgetAreaAccessible {
  GtkWidgetAccessible parent;
};
struct TarnixWidgetAreaAccessibleClass {
  GtkWidgetAccessibleClass parent_class;
};
// `facts` is owned by this object: `nodeAccessible` creates it and `nodeFinalize` deletes it.
struct TarnixNodeAccessible {
  AtkObject parent;
  NodeFacts* facts;
};
struct TarnixNodeAccessibleClass {
  AtkObjectClass parent_class;
};

// Defined by the G_DEFINE_TYPE macros further down. Declared here so the code above them can
// create instances.
GType tarnix_widget_area_get_type();
GType tarnix_widget_area_accessible_get_type();
GType tarnix_node_accessible_get_type();
}

namespace {

// The area's accessible: its children are the nodes' objects.
gint areaChildCount(AtkObject* accessible) {
  // `gtk_accessible_get_widget` gives null once the area is gone, so the count drops to 0 instead
  // of reading freed facts.
  const auto* facts = areaFacts(gtk_accessible_get_widget(GTK_ACCESSIBLE(accessible)));
  return facts != nullptr ? static_cast<gint>(facts->children.size()) : 0;
}

AtkObject* areaChild(AtkObject* accessible, gint index) {
  const auto* facts = areaFacts(gtk_accessible_get_widget(GTK_ACCESSIBLE(accessible)));
  // An index out of range gives null, which ATK treats as "no such child".
  if (facts == nullptr || index < 0 || index >= static_cast<gint>(facts->children.size())) {
    return nullptr;
  }
  // `ref_child` hands the caller a reference of its own, hence the extra ref; the vector keeps its
  // own reference.
  return ATK_OBJECT(g_object_ref(facts->children[static_cast<std::size_t>(index)]));
}

NodeFacts* nodeFacts(gpointer object) {
  // An unchecked cast: every caller passes a `TarnixNodeAccessible`, which is the only kind of
  // object the vtable slots and `AreaFacts::children` hold.
  return reinterpret_cast<TarnixNodeAccessible*>(object)->facts;
}

// Reports the position stored at creation, which matches the child's slot in
// `AreaFacts::children`.
gint nodeIndex(AtkObject* accessible) {
  return nodeFacts(accessible)->index;
}

AtkStateSet* nodeStates(AtkObject* accessible) {
  // A fresh set on every call, owned by the caller. Every node is reported visible, showing,
  // enabled and sensitive, whatever the area's own state.
  AtkStateSet* states = atk_state_set_new();
  for (auto state :
       {ATK_STATE_VISIBLE, ATK_STATE_SHOWING, ATK_STATE_ENABLED, ATK_STATE_SENSITIVE}) {
    atk_state_set_add_state(states, state);
  }
  // Only nodes that have a URL are focusable, and only those can be marked focused.
  if (!nodeFacts(accessible)->url.empty()) atk_state_set_add_state(states, ATK_STATE_FOCUSABLE);
  if (nodeFacts(accessible)->focused) atk_state_set_add_state(states, ATK_STATE_FOCUSED);
  return states;
}

// Extents are the node's frame: on the screen, or in the window the area fills.
void nodeExtents(AtkComponent* component, gint* x, gint* y, gint* width, gint* height,
                 AtkCoordType type) {
  // The origin stays 0,0 for window coordinates, or when the area is detached or has no GDK window
  // yet. Example on screen: origin (100,50) and frame x 10.4, width 20.6 give x = 110 and width =
  // 21.
  const auto* facts = nodeFacts(component);
  gint originX = 0, originY = 0;
  if (GdkWindow* window = facts->area != nullptr ? gtk_widget_get_window(facts->area) : nullptr;
      window != nullptr && type == ATK_XY_SCREEN) {
    gdk_window_get_origin(window, &originX, &originY);
  }
  *x = originX + static_cast<gint>(facts->frame.x);
  *y = originY + static_cast<gint>(facts->frame.y);
  *width = static_cast<gint>(facts->frame.width + 0.5);
  *height = static_cast<gint>(facts->frame.height + 0.5);
}

// A link has the single action "click"; every other node has none.
gint nodeActionCount(AtkAction* action) {
  return nodeFacts(action)->url.empty() ? 0 : 1;
}

gboolean nodeDoAction(AtkAction* action, gint index) {
  auto* facts = nodeFacts(action);
  // FALSE for any index but 0, for a node without a URL, or once the area has gone and `owner` is
  // null.
  if (index != 0 || facts->url.empty() || facts->owner == nullptr) return FALSE;
  // The URL goes to the owner's `openLink`, the same path a tap takes.
  facts->owner->openLink(facts->url);
  return TRUE;
}

const gchar* nodeActionName(AtkAction* action, gint index) {
  // The name is a string literal, so the caller must not free it.
  return index == 0 && !nodeFacts(action)->url.empty() ? "click" : nullptr;
}

void nodeFinalize(GObject* object) {
  // The facts are freed before chaining up. The parent class is looked up from the instance's
  // class, which here is the node type, so this reaches `AtkObject`'s finalize.
  delete nodeFacts(object);
  G_OBJECT_CLASS(g_type_class_peek_parent(G_OBJECT_GET_CLASS(object)))->finalize(object);
}

void componentInit(AtkComponentIface* iface) {
  // Only the extents are supplied here; the component interface's other methods keep their
  // defaults.
  iface->get_extents = nodeExtents;
}

void actionInit(AtkActionIface* iface) {
  iface->get_n_actions = nodeActionCount;
  iface->do_action = nodeDoAction;
  iface->get_name = nodeActionName;
}

}  // namespace

extern "C" {

// The generated parent is `GtkWidgetAccessible`, so name, role and states follow GTK's handling of
// the area.
G_DEFINE_TYPE(TarnixWidgetAreaAccessible, tarnix_widget_area_accessible, GTK_TYPE_WIDGET_ACCESSIBLE)

static void tarnix_widget_area_accessible_class_init(TarnixWidgetAreaAccessibleClass* klass) {
  // Only the child count and the child lookup are replaced, both backed by the area's `AreaFacts`.
  AtkObjectClass* object = ATK_OBJECT_CLASS(klass);
  object->get_n_children = areaChildCount;
  object->ref_child = areaChild;
}
static void tarnix_widget_area_accessible_init(TarnixWidgetAreaAccessible*) {}

G_DEFINE_TYPE(TarnixWidgetArea, tarnix_widget_area, GTK_TYPE_DRAWING_AREA)

static void tarnix_widget_area_class_init(TarnixWidgetAreaClass* klass) {
  // Every instance of the area type is given this accessible type, which
  // `gtk_widget_get_accessible` creates on its first call.
  gtk_widget_class_set_accessible_type(GTK_WIDGET_CLASS(klass),
                                       tarnix_widget_area_accessible_get_type());
  // The area is a panel that groups the nodes; `widgetAreaChanged` puts the name and description
  // on the window's frame instead.
  gtk_widget_class_set_accessible_role(GTK_WIDGET_CLASS(klass), ATK_ROLE_PANEL);
}
static void tarnix_widget_area_init(TarnixWidgetArea*) {}

// A node is a plain `AtkObject` that also answers the component and action interfaces.
G_DEFINE_TYPE_WITH_CODE(TarnixNodeAccessible, tarnix_node_accessible, ATK_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_COMPONENT, componentInit)
                            G_IMPLEMENT_INTERFACE(ATK_TYPE_ACTION, actionInit))

static void tarnix_node_accessible_class_init(TarnixNodeAccessibleClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = nodeFinalize;
  // Its index in the parent comes from the stored index and not from searching the parent, so it
  // stays right after a rebuild.
  ATK_OBJECT_CLASS(klass)->get_index_in_parent = nodeIndex;
  ATK_OBJECT_CLASS(klass)->ref_state_set = nodeStates;
}
static void tarnix_node_accessible_init(TarnixNodeAccessible* self) {
  // Null until `nodeAccessible` fills it in.
  self->facts = nullptr;
}
}

namespace host::desktop {

namespace {

// The status dot's colour in words, as the active-agents widget gives it its meaning.
const char* statusWords(platform::ui::Color color) {
  // The words returned here pass through `localizedString` in `nodeAccessible` before they become
  // the dot's name; any colour not listed gives "other".
  if (color == platform::ui::Color::green) return "done";
  if (color == platform::ui::Color::red) return "needs review";
  if (color == platform::ui::Color::cyan) return "running";
  return "other";
}

// A link's name: the texts drawn inside its frame, in reading order.
std::string linkName(const platform::ui::WidgetLayout& layout, const DrawnNode& link) {
  // A text belongs to the link when its centre lies inside the link's frame. Matches are joined by
  // single spaces in layout order, and empty texts are skipped so no doubled spaces appear:
  // "Build" and "3m" give "Build 3m".
  std::string name;
  for (const auto& node : layout.nodes) {
    if (node.type != DrawnNode::Type::text || node.text.empty()) continue;
    const platform::ui::Point centre{node.frame.x + node.frame.width / 2,
                                     node.frame.y + node.frame.height / 2};
    if (!link.frame.contains(centre)) continue;
    name += (name.empty() ? "" : " ") + node.text;
  }
  return name;
}

// This uses the same centre test as `linkName`. `widgetAreaChanged` uses it to tell the status
// dots in rows from a dot outside every link.
bool insideLink(const platform::ui::WidgetLayout& layout, const DrawnNode& node) {
  const platform::ui::Point centre{node.frame.x + node.frame.width / 2,
                                   node.frame.y + node.frame.height / 2};
  for (const auto& link : layout.nodes) {
    if (link.type == DrawnNode::Type::link && link.frame.contains(centre)) return true;
  }
  return false;
}

// A number and the text beside it on the same line read as one: "11 Agents".
bool isCounter(const DrawnNode& number, const DrawnNode& label) {
  // The number must be made only of ASCII digits. The label must begin at or right of the number's
  // right edge, and its vertical middle must lie strictly inside the number's height. Number
  // {0,10,12,14} with label at x 14, y 11, height 12: the middle 17 lies within 10..24, and 14 ≥
  // 12.
  if (number.type != DrawnNode::Type::text || label.type != DrawnNode::Type::text) return false;
  if (number.text.empty() || label.text.empty()) return false;
  for (char c : number.text) {
    if (c < '0' || c > '9') return false;
  }
  const double middle = label.frame.y + label.frame.height / 2;
  return label.frame.x >= number.frame.x + number.frame.width && middle > number.frame.y &&
         middle < number.frame.y + number.frame.height;
}

// The merged frame runs from the number's left edge to the label's right edge, and from the higher
// top to the lower bottom. With the example above and a label 40 wide: {0, 10, 54, 14}.
DrawnNode counter(const DrawnNode& number, const DrawnNode& label) {
  DrawnNode both;
  both.type = DrawnNode::Type::text;
  both.text = number.text + " " + label.text;
  const double right = label.frame.x + label.frame.width;
  const double top = std::min(number.frame.y, label.frame.y);
  const double bottom =
      std::max(number.frame.y + number.frame.height, label.frame.y + label.frame.height);
  both.frame = {number.frame.x, top, right - number.frame.x, bottom - top};
  return both;
}

// Returns a new reference, which the caller's `AreaFacts::children` takes over.
AtkObject* nodeAccessible(WidgetWindow& owner, GtkWidget* area, const DrawnNode& node,
                          const platform::ui::WidgetLayout& layout, int index) {
  auto* object = reinterpret_cast<TarnixNodeAccessible*>(
      g_object_new(tarnix_node_accessible_get_type(), nullptr));
  // Field order: owner, area, frame, an empty URL, then the index; `focused` starts false. Only
  // links get a URL below.
  object->facts = new NodeFacts{&owner, area, node.frame, {}, index};
  AtkObject* accessible = ATK_OBJECT(object);
  switch (node.type) {
    case DrawnNode::Type::text:
      atk_object_set_role(accessible, ATK_ROLE_LABEL);
      atk_object_set_name(accessible, node.text.c_str());
      // Only a cut-off text gets a description: the catalogue's word for "cut".
      if (node.truncated) {
        atk_object_set_description(accessible, platform::ui::localizedString("cut").c_str());
      }
      break;
    case DrawnNode::Type::circle:
      atk_object_set_role(accessible, ATK_ROLE_LABEL);
      atk_object_set_name(accessible,
                          platform::ui::localizedString(statusWords(node.color)).c_str());
      break;
    case DrawnNode::Type::link:
      atk_object_set_role(accessible, ATK_ROLE_LINK);
      atk_object_set_name(accessible, linkName(layout, node).c_str());
      // A link with no URL keeps an empty URL. It is then neither focusable nor actionable, and
      // `widgetAreaFocusChanged` does not count it.
      object->facts->url = node.url ? node.url->absoluteString() : "";
      atk_object_set_description(accessible, object->facts->url.c_str());
      break;
    case DrawnNode::Type::background:
      break;
  }
  // The parent is the area's accessible, so an assistive technology walking up from a node reaches
  // the panel.
  atk_object_set_parent(accessible, gtk_widget_get_accessible(area));
  return accessible;
}

}  // namespace

GtkWidget* newWidgetArea(WidgetWindow& owner) {
  GtkWidget* area = GTK_WIDGET(g_object_new(tarnix_widget_area_get_type(), nullptr));
  auto* facts = new AreaFacts{&owner, {}};
  // The facts live as long as the area: the destroy-notify deletes them when the area is
  // finalized.
  g_object_set_data_full(G_OBJECT(area), areaKey, facts,
                         [](gpointer data) { delete static_cast<AreaFacts*>(data); });
  return area;
}

// All of the node objects are thrown away and rebuilt on every call; none is reused.
void widgetAreaChanged(GtkWidget* area) {
  auto* facts = areaFacts(area);
  if (facts == nullptr) return;
  auto& owner = *facts->owner;
  const auto& shown = owner.shown();
  // The window's frame is named by the display name and described by the title of what is shown.
  AtkObject* frame = gtk_widget_get_accessible(GTK_WIDGET(owner.window()));
  atk_object_set_name(frame, shown.displayName.c_str());
  atk_object_set_description(frame, shown.title().c_str());

  AtkObject* parent = gtk_widget_get_accessible(area);
  std::vector<AtkObject*> old;
  // After the swap, `children` is empty, so lookups made while the removals are signalled see no
  // stale objects.
  old.swap(facts->children);
  // Removal is signalled from the last object to the first, so each index sent is the place the
  // object held at that moment.
  for (std::size_t i = old.size(); i-- > 0;) {
    g_signal_emit_by_name(parent, "children-changed::remove", static_cast<guint>(i), old[i]);
  }
  // The references are dropped only after the signals, so handlers received objects that were
  // still alive.
  for (auto* child : old) g_object_unref(child);
  const auto& nodes = shown.layout.nodes;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    const auto& node = nodes[i];
    // Backgrounds and empty texts get no accessible object.
    if (node.type == DrawnNode::Type::background) continue;
    if (node.type == DrawnNode::Type::text && node.text.empty()) continue;
    // A dot outside every row is the title's ornament, not a status.
    if (node.type == DrawnNode::Type::circle && !insideLink(shown.layout, node)) continue;
    // The index is the position among the children, not among the nodes, so skipped nodes leave no
    // gaps.
    const int index = static_cast<int>(facts->children.size());
    // Only a text that directly follows the number in layout order can join it. The `++i` then
    // skips that label, so it does not appear a second time.
    if (i + 1 < nodes.size() && isCounter(node, nodes[i + 1])) {
      facts->children.push_back(
          nodeAccessible(owner, area, counter(node, nodes[i + 1]), shown.layout, index));
      ++i;
    } else {
      facts->children.push_back(nodeAccessible(owner, area, node, shown.layout, index));
    }
    // Signalled after the push, so `ref_child` at that index already finds the new child.
    g_signal_emit_by_name(parent, "children-changed::add", static_cast<guint>(index),
                          facts->children.back());
  }
}

// `link` counts only the children that have a URL, in child order: 1 focuses the second of them,
// and nullopt clears all of them. A signal goes out only for a child whose state changes.
void widgetAreaFocusChanged(GtkWidget* area, const std::optional<std::size_t>& link) {
  auto* facts = areaFacts(area);
  if (facts == nullptr) return;
  std::size_t links = 0;
  for (auto* child : facts->children) {
    auto* node = nodeFacts(child);
    if (node->url.empty()) continue;
    // `links` advances only for children with a URL, so non-link children do not shift the count.
    const bool focused = link && *link == links++;
    if (focused == node->focused) continue;
    node->focused = focused;
    atk_object_notify_state_change(child, ATK_STATE_FOCUSED, focused);
  }
}

}  // namespace host::desktop
