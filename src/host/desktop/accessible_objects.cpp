// The GObject types behind a widget's accessibility. A drawn element's object keeps a copy of
// what it shows and reaches its window only through the shared state, weakly, so an assistive
// technology that holds it longer than the window lives gets a defunct object, never a crash.
#include "host/desktop/accessible_objects.hpp"

#include <gtk/gtk-a11y.h>

#include <cmath>

#include "platform/ui/view.hpp"

namespace host::desktop::detail {

namespace {

using Role = AccessibleElement::Role;
using Shared = WidgetAccess::Shared;

// Allocated in `elementInit` for every element and link instance, and deleted in
// `elementFinalize`.
struct ElementData {
  AccessibleElement element;         ///< its children are the objects in `children`
  std::vector<AtkObject*> children;  ///< one reference each
  // Weak, so this object never keeps the window's state alive. Once the pointer expires, the
  // states report defunct and the actions fail.
  std::weak_ptr<Shared> shared;
  // The position within the parent, reported as the index in the parent. It is updated on refresh.
  int index = 0;
  bool focused = false;
  // Set only by `retire` and never cleared.
  bool defunct = false;
  AtkHyperlink* hyperlink = nullptr;  ///< made when first asked for
};

// `data` is non-null from instance init until finalize.
struct Element {
  AtkObject parent;
  ElementData* data;
};
struct ElementClass {
  AtkObjectClass parent;
};
// A link is an element that also answers the action and hyperlink interfaces.
struct Link {
  Element parent;
};
struct LinkClass {
  ElementClass parent;
};
// A link's target as AT-SPI's hyperlink interface gives it: its URL and its link object.
struct Target {
  AtkHyperlink parent;
  AtkObject* link;  ///< not held: the link holds its target and clears this as it goes
  // Allocated in `targetInit` and deleted in `targetFinalize`, because a GObject instance's memory
  // holds no constructed C++ members.
  std::string* url;
};
struct TargetClass {
  AtkHyperlinkClass parent;
};
// Captured in class_init, so finalize and `ref_state_set` can chain to the parent.
gpointer elementParentClass = nullptr;
gpointer targetParentClass = nullptr;

GType elementType();
GType linkType();
GType targetType();

ElementData* dataOf(gpointer object) {
  // Checks the type, so this gives null for a null pointer or a non-element, such as the area's
  // accessible given as a parent.
  if (object == nullptr || !G_TYPE_CHECK_INSTANCE_TYPE(object, elementType())) return nullptr;
  return reinterpret_cast<Element*>(object)->data;
}

int px(double value) {
  // Rounds half away from zero: 2.5 gives 3 and -2.5 gives -3.
  return static_cast<int>(std::lround(value));
}

// --- AtkObject

void elementFinalize(GObject* object) {
  // The target's back-pointer is cleared before its reference is dropped, so a target an assistive
  // technology still holds reads invalid and has no object.
  auto* data = reinterpret_cast<Element*>(object)->data;
  for (auto* child : data->children) g_object_unref(child);
  if (data->hyperlink != nullptr) {
    reinterpret_cast<Target*>(data->hyperlink)->link = nullptr;
    g_object_unref(data->hyperlink);
  }
  delete data;
  G_OBJECT_CLASS(elementParentClass)->finalize(object);
}

gint elementChildCount(AtkObject* object) {
  return static_cast<gint>(dataOf(object)->children.size());
}

AtkObject* elementChild(AtkObject* object, gint index) {
  const auto& children = dataOf(object)->children;
  if (index < 0 || static_cast<std::size_t>(index) >= children.size()) return nullptr;
  return ATK_OBJECT(g_object_ref(children[static_cast<std::size_t>(index)]));
}

gint elementIndex(AtkObject* object) {
  return dataOf(object)->index;
}

AtkStateSet* elementStates(AtkObject* object) {
  // The parent's states come first. A retired element, a gone shared state or an area that is null
  // adds only DEFUNCT.
  AtkStateSet* states = ATK_OBJECT_CLASS(elementParentClass)->ref_state_set(object);
  const auto* data = dataOf(object);
  const auto shared = data->shared.lock();
  if (data->defunct || !shared || shared->area == nullptr) {
    atk_state_set_add_state(states, ATK_STATE_DEFUNCT);
    return states;
  }
  atk_state_set_add_state(states, ATK_STATE_ENABLED);
  atk_state_set_add_state(states, ATK_STATE_SENSITIVE);
  atk_state_set_add_state(states, ATK_STATE_VISIBLE);
  // SHOWING follows whether the area is mapped.
  if (gtk_widget_get_mapped(shared->area)) atk_state_set_add_state(states, ATK_STATE_SHOWING);
  if (data->element.truncated) atk_state_set_add_state(states, ATK_STATE_TRUNCATED);
  if (data->element.role == Role::link) {
    atk_state_set_add_state(states, ATK_STATE_FOCUSABLE);
    if (data->focused) atk_state_set_add_state(states, ATK_STATE_FOCUSED);
  }
  return states;
}

AtkAttributeSet* elementAttributes(AtkObject* object) {
  const auto* data = dataOf(object);
  // Null when there is no attribute; a returned list belongs to the caller.
  if (!data->element.truncated) return nullptr;
  // Said in words in the description too; the attribute is for tools that read the tree.
  auto* attribute = static_cast<AtkAttribute*>(g_malloc(sizeof(AtkAttribute)));
  attribute->name = g_strdup("truncated");
  attribute->value = g_strdup("true");
  return g_slist_append(nullptr, attribute);
}

void elementClassInit(gpointer klass, gpointer) {
  elementParentClass = g_type_class_peek_parent(klass);
  G_OBJECT_CLASS(klass)->finalize = elementFinalize;
  auto* atk = ATK_OBJECT_CLASS(klass);
  atk->get_n_children = elementChildCount;
  atk->ref_child = elementChild;
  atk->get_index_in_parent = elementIndex;
  atk->ref_state_set = elementStates;
  atk->get_attributes = elementAttributes;
}

// Every instance, links included, gets its own data here.
void elementInit(GTypeInstance* instance, gpointer) {
  reinterpret_cast<Element*>(instance)->data = new ElementData;
}

// --- AtkComponent

// The element's frame on the screen, in logical pixels.
std::optional<platform::ui::Rect> screenFrame(const ElementData& data) {
  // The element's frame moved by the screen origin: origin (300,200) and frame {10,20,50,14} give
  // {310,220,50,14}. Nullopt when retired, when the shared state is gone, or when the origin is
  // unknown.
  const auto shared = data.shared.lock();
  if (data.defunct || !shared) return std::nullopt;
  const auto origin = shared->screenOrigin();
  if (!origin) return std::nullopt;
  const auto& f = data.element.frame;
  return platform::ui::Rect{origin->x + f.x, origin->y + f.y, f.width, f.height};
}

void elementExtents(AtkComponent* component, gint* x, gint* y, gint* width, gint* height,
                    AtkCoordType coords) {
  *x = *y = *width = *height = -1;
  // With no screen frame, all four stay at -1.
  const auto* data = dataOf(component);
  const auto frame = screenFrame(*data);
  if (!frame) return;
  platform::ui::Point from{0, 0};
  // Window coordinates subtract the window origin; a window origin that is unknown leaves -1.
  if (coords == ATK_XY_WINDOW) {
    const auto window = data->shared.lock()->windowOrigin();
    if (!window) return;
    from = *window;
  } else if (coords == ATK_XY_PARENT) {
    AtkObject* parent = atk_object_get_parent(ATK_OBJECT(component));
    if (const auto* parentData = dataOf(parent)) {
      const auto parentFrame = screenFrame(*parentData);
      if (!parentFrame) return;
      from = {parentFrame->x, parentFrame->y};
    } else {
      // `screenFrame` succeeded above, so the origin is present here.
      from = *data->shared.lock()->screenOrigin();
    }
  }
  // Edges rounded, not sizes, so neighbours that touch on the widget touch on the screen.
  *x = px(frame->x - from.x);
  *y = px(frame->y - from.y);
  *width = px(frame->x + frame->width - from.x) - *x;
  *height = px(frame->y + frame->height - from.y) - *y;
}

// Every element sits on the widget layer.
AtkLayer elementLayer(AtkComponent*) {
  return ATK_LAYER_WIDGET;
}

// Only live links take focus. The link's position among `linkObjects` is passed to `setFocus`, and
// an object not found there gives FALSE.
gboolean elementGrabFocus(AtkComponent* component) {
  const auto* data = dataOf(component);
  const auto shared = data->shared.lock();
  if (data->element.role != Role::link || data->defunct || !shared) return FALSE;
  for (std::size_t i = 0; i < shared->linkObjects.size(); ++i) {
    if (shared->linkObjects[i] == ATK_OBJECT(component)) {
      shared->setFocus(i);
      return TRUE;
    }
  }
  return FALSE;
}

void componentInit(gpointer iface, gpointer) {
  auto* component = static_cast<AtkComponentIface*>(iface);
  component->get_extents = elementExtents;
  component->get_layer = elementLayer;
  component->grab_focus = elementGrabFocus;
}

// --- AtkAction and AtkHyperlinkImpl, of links

gboolean linkOpen(AtkAction* action, gint index) {
  // FALSE unless the index is 0, the link is live, the shared state exists and a URL is set.
  const auto* data = dataOf(action);
  const auto shared = data->shared.lock();
  if (index != 0 || data->defunct || !shared || !data->element.url) return FALSE;
  // The request came over the bus: it is answered first, and the URL opened from the main
  // loop, as a tap's is.
  struct Request {
    std::weak_ptr<Shared> shared;
    std::string url;
  };
  // The request holds the shared state weakly, so if it is gone before the idle runs, nothing
  // opens. The second lambda frees the request in every case.
  g_idle_add_full(
      G_PRIORITY_DEFAULT_IDLE,
      [](gpointer request) -> gboolean {
        const auto* r = static_cast<Request*>(request);
        if (const auto s = r->shared.lock(); s && s->open) s->open(r->url);
        return G_SOURCE_REMOVE;
      },
      new Request{shared, *data->element.url},
      [](gpointer request) { delete static_cast<Request*>(request); });
  return TRUE;
}

// A link has exactly one action.
gint linkActionCount(AtkAction*) {
  return 1;
}

// A fixed, untranslated name; any index but 0 gives none.
const gchar* linkActionName(AtkAction*, gint index) {
  // The name tools look for to press a control, whatever the user's language.
  return index == 0 ? "click" : nullptr;
}

const gchar* linkActionLocalizedName(AtkAction*, gint index) {
  if (index != 0) return nullptr;
  // ATK keeps the string; a translation made once per process stays the same for its life.
  static const std::string name = platform::ui::localizedString("open");
  return name.c_str();
}

void actionInit(gpointer iface, gpointer) {
  auto* action = static_cast<AtkActionIface*>(iface);
  action->do_action = linkOpen;
  action->get_n_actions = linkActionCount;
  action->get_name = linkActionName;
  action->get_localized_name = linkActionLocalizedName;
}

// Made on first request and then reused. Its URL is copied once; that stays right because
// `refreshElementObject` refuses another URL, and so replaces the object.
AtkHyperlink* linkTarget(AtkHyperlinkImpl* impl) {
  auto* data = dataOf(impl);
  if (data->hyperlink == nullptr) {
    data->hyperlink = ATK_HYPERLINK(g_object_new(targetType(), nullptr));
    auto* target = reinterpret_cast<Target*>(data->hyperlink);
    // Not referenced here, which avoids a reference cycle with the link; `elementFinalize` clears
    // it.
    target->link = ATK_OBJECT(impl);
    *target->url = data->element.url.value_or("");
  }
  return ATK_HYPERLINK(g_object_ref(data->hyperlink));
}

void hyperlinkImplInit(gpointer iface, gpointer) {
  static_cast<AtkHyperlinkImplIface*>(iface)->get_hyperlink = linkTarget;
}

void linkClassInit(gpointer, gpointer) {}

// --- AtkHyperlink: a link's target

void targetFinalize(GObject* object) {
  // Frees the URL string that `targetInit` allocated.
  delete reinterpret_cast<Target*>(object)->url;
  G_OBJECT_CLASS(targetParentClass)->finalize(object);
}

gchar* targetURI(AtkHyperlink* hyperlink, gint index) {
  const auto* target = reinterpret_cast<Target*>(hyperlink);
  // The caller owns the copied URI; any index but 0 gives null.
  return index == 0 ? g_strdup(target->url->c_str()) : nullptr;
}

AtkObject* targetObject(AtkHyperlink* hyperlink, gint index) {
  // A borrowed pointer, null once the link has been finalized.
  return index == 0 ? reinterpret_cast<Target*>(hyperlink)->link : nullptr;
}

gint targetIndex(AtkHyperlink*) {
  // Both the start and end offsets are 0, since the link is not set inside a text.
  return 0;
}

gboolean targetValid(AtkHyperlink* hyperlink) {
  // Valid only while the link is alive.
  return reinterpret_cast<Target*>(hyperlink)->link != nullptr;
}

gint targetAnchors(AtkHyperlink*) {
  return 1;
}

void targetClassInit(gpointer klass, gpointer) {
  // Captured so `targetFinalize` can chain to the parent.
  targetParentClass = g_type_class_peek_parent(klass);
  G_OBJECT_CLASS(klass)->finalize = targetFinalize;
  auto* hyperlink = ATK_HYPERLINK_CLASS(klass);
  hyperlink->get_uri = targetURI;
  hyperlink->get_object = targetObject;
  hyperlink->get_start_index = targetIndex;
  hyperlink->get_end_index = targetIndex;
  hyperlink->is_valid = targetValid;
  hyperlink->get_n_anchors = targetAnchors;
}

void targetInit(GTypeInstance* instance, gpointer) {
  // `link` starts null, so the target reads invalid until `linkTarget` sets it.
  auto* target = reinterpret_cast<Target*>(instance);
  target->link = nullptr;
  target->url = new std::string;
}

GType elementType() {
  // The component interface is added to the base type, so links inherit it.
  static const GType type = [] {
    const GType t = registerType(ATK_TYPE_OBJECT, "TarnixDrawnElement", sizeof(ElementClass),
                                 elementClassInit, sizeof(Element), elementInit);
    addInterface(t, ATK_TYPE_COMPONENT, componentInit);
    return t;
  }();
  return type;
}

GType linkType() {
  // The action and hyperlink interfaces are added to links only.
  static const GType type = [] {
    const GType t = registerType(elementType(), "TarnixDrawnLink", sizeof(LinkClass), linkClassInit,
                                 sizeof(Link), nullptr);
    addInterface(t, ATK_TYPE_ACTION, actionInit);
    addInterface(t, ATK_TYPE_HYPERLINK_IMPL, hyperlinkImplInit);
    return t;
  }();
  return type;
}

// The hyperlink type behind a link's target, registered once on the first call.
GType targetType() {
  static const GType type =
      registerType(ATK_TYPE_HYPERLINK, "TarnixDrawnLinkTarget", sizeof(TargetClass),
                   targetClassInit, sizeof(Target), targetInit);
  return type;
}

// A status dot becomes an image named by its word; texts become labels and links become links.
AtkRole atkRole(Role role) {
  switch (role) {
    case Role::label:
      return ATK_ROLE_LABEL;
    case Role::link:
      return ATK_ROLE_LINK;
    case Role::status:
      // A dot that stands for a word is an image named by that word.
      return ATK_ROLE_IMAGE;
  }
  // Reached only for a value outside the three roles.
  return ATK_ROLE_UNKNOWN;
}

// Sets the name or description only when it differs, treating null as empty, so ATK's property
// notifications fire only for real changes.
void setTexts(AtkObject* object, const AccessibleElement& element) {
  if (element.name != (atk_object_get_name(object) ? atk_object_get_name(object) : "")) {
    atk_object_set_name(object, element.name.c_str());
  }
  const char* description = atk_object_get_description(object);
  if (element.description != (description ? description : "")) {
    atk_object_set_description(object, element.description.c_str());
  }
}

}  // namespace

// Returns a new reference. The copied element drops its subtree, because the children live as
// objects, each built recursively with its own index.
AtkObject* newElementObject(const AccessibleElement& element, AtkObject* parent, int index,
                            const std::shared_ptr<Shared>& shared) {
  const bool link = element.role == Role::link;
  // Links get the subclass, so only they answer the action and hyperlink interfaces.
  auto* object = ATK_OBJECT(g_object_new(link ? linkType() : elementType(), nullptr));
  auto* data = dataOf(object);
  data->element = element;
  data->element.children.clear();
  data->shared = shared;
  data->index = index;
  atk_object_set_role(object, atkRole(element.role));
  // The parent is set before the texts, so the name is set on an object that already has its
  // parent.
  atk_object_set_parent(object, parent);
  setTexts(object, element);
  for (std::size_t i = 0; i < element.children.size(); ++i) {
    data->children.push_back(
        newElementObject(element.children[i], object, static_cast<int>(i), shared));
  }
  return object;
}

// False when the object cannot stand for the element: it is not an element, its role differs or
// its URL differs. The caller then replaces it.
bool refreshElementObject(AtkObject* object, const AccessibleElement& element, int index) {
  auto* data = dataOf(object);
  if (data == nullptr || data->element.role != element.role) return false;
  // A link's target is its URL: another URL is another link.
  if (data->element.url != element.url) return false;
  // Frames are compared before being overwritten, so a notification goes out only when something
  // really changed.
  const bool moved = !(data->element.frame == element.frame);
  const bool truncated = data->element.truncated != element.truncated;
  data->element.frame = element.frame;
  data->element.truncated = element.truncated;
  data->index = index;
  data->element.name = element.name;
  data->element.description = element.description;
  setTexts(object, element);
  if (truncated) {
    atk_object_notify_state_change(object, ATK_STATE_TRUNCATED, element.truncated);
  }
  // `bounds-changed` carries the new screen rectangle, with edges rounded as in `elementExtents`;
  // it is all zeros when the frame is unknown.
  if (moved) {
    const auto frame = screenFrame(*data);
    AtkRectangle rect{};
    if (frame) {
      rect = {px(frame->x), px(frame->y), px(frame->x + frame->width) - px(frame->x),
              px(frame->y + frame->height) - px(frame->y)};
    }
    g_signal_emit_by_name(object, "bounds-changed", &rect);
  }
  // Children are synced only while the shared state is alive.
  if (const auto shared = data->shared.lock()) {
    syncChildren(object, data->children, element.children, shared);
  }
  return true;
}

// Marks objects defunct depth-first and skips those already retired. Each is told of the change;
// the caller keeps its references.
void retire(const std::vector<AtkObject*>& objects) {
  for (auto* object : objects) {
    auto* data = dataOf(object);
    if (data == nullptr || data->defunct) continue;
    data->defunct = true;
    retire(data->children);
    atk_object_notify_state_change(object, ATK_STATE_DEFUNCT, TRUE);
  }
}

// First the common prefix is refreshed or replaced, then objects are removed from the end, then
// new ones are appended. With 3 objects and 5 elements, places 0 to 2 are refreshed and 3 and 4
// added; with 5 and 2, places 0 and 1 are refreshed and 4 then 3 removed.
void syncChildren(AtkObject* parent, std::vector<AtkObject*>& objects,
                  const std::vector<AccessibleElement>& elements,
                  const std::shared_ptr<Shared>& shared) {
  const std::size_t kept = std::min(objects.size(), elements.size());
  for (std::size_t i = 0; i < kept; ++i) {
    if (refreshElementObject(objects[i], elements[i], static_cast<int>(i))) continue;
    // Another kind of element at this place: the old object goes, a new one comes.
    AtkObject* old = objects[i];
    // Retired before the removal signal, so anything that reads the old object then finds it
    // defunct.
    retire({old});
    objects[i] = newElementObject(elements[i], parent, static_cast<int>(i), shared);
    g_signal_emit_by_name(parent, "children-changed::remove", static_cast<guint>(i), old);
    g_signal_emit_by_name(parent, "children-changed::add", static_cast<guint>(i), objects[i]);
    // The reference is dropped only after both signals.
    g_object_unref(old);
  }
  // What is shown no more goes from the end, so each index told is where the child was.
  while (objects.size() > elements.size()) {
    AtkObject* old = objects.back();
    objects.pop_back();
    retire({old});
    g_signal_emit_by_name(parent, "children-changed::remove", static_cast<guint>(objects.size()),
                          old);
    g_object_unref(old);
  }
  for (std::size_t i = objects.size(); i < elements.size(); ++i) {
    objects.push_back(newElementObject(elements[i], parent, static_cast<int>(i), shared));
    // Signalled after the push, so the new child is already at that index.
    g_signal_emit_by_name(parent, "children-changed::add", static_cast<guint>(i), objects[i]);
  }
}

// Parents come before their children, in child order; links without a URL are left out.
void collectLinks(const std::vector<AtkObject*>& objects, std::vector<AtkObject*>& links) {
  for (auto* object : objects) {
    const auto* data = dataOf(object);
    if (data == nullptr) continue;
    if (data->element.role == Role::link && data->element.url) links.push_back(object);
    collectLinks(data->children, links);
  }
}

// No-op for a non-element or an unchanged state; a notification goes out only on change.
void setLinkFocused(AtkObject* link, bool focused) {
  auto* data = dataOf(link);
  if (data == nullptr || data->focused == focused) return;
  data->focused = focused;
  atk_object_notify_state_change(link, ATK_STATE_FOCUSED, focused);
}

}  // namespace host::desktop::detail
