// The ATK objects behind a widget window's accessibility: one per drawn element (labels and
// status dots; links also answer the action and hyperlink interfaces), the drawing area's own
// accessible that lists them, and what they share with the window's `WidgetAccess`.
#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/desktop/accessibility.hpp"
#include "host/desktop/accessible_tree.hpp"
#include "host/desktop/link_focus.hpp"

namespace host::desktop {

/// What a window's accessible objects ask of it. The objects hold it weakly: an assistive
/// technology may keep an object after its window has gone, which then answers as defunct.
struct WidgetAccess::Shared {
  GtkWindow* window = nullptr;  ///< cleared when the window goes
  GtkWidget* area = nullptr;    ///< cleared when the drawing area goes
  OpenURL open;
  std::function<void()> grabFocus;  ///< an assistive technology's grab-focus on the widget

  std::vector<AtkObject*> top;          ///< the area's children, one reference each
  std::vector<AtkObject*> linkObjects;  ///< the link objects, in the order of `links`
  std::vector<FocusableLink> links;
  LinkFocus focus;
  std::optional<std::string> widgetURL;
  platform::ui::ColorScheme scheme = platform::ui::ColorScheme::dark;

  /// Whether the window has the keyboard: only then is a link focused and ringed.
  bool windowFocused() const;
  /// Moves the keyboard focus, tells the accessibility layer and repaints the ring.
  void setFocus(LinkFocus next);
  /// The screen position of the widget's top-left corner, in logical pixels.
  std::optional<platform::ui::Point> screenOrigin() const;
  /// The window's top-left corner, from which window-relative extents run.
  std::optional<platform::ui::Point> windowOrigin() const;
  /// Where the window is on the screen when the windowing system does not say (a layer
  /// surface reports 0,0): the host's own placement.
  std::optional<platform::ui::Point> placedCorner;
};

namespace detail {

/// An accessible object of one drawn element; its children are made with it. `index` is its
/// place among its parent's children.
AtkObject* newElementObject(const AccessibleElement& element, AtkObject* parent, int index,
                            const std::shared_ptr<WidgetAccess::Shared>& shared);

/// Brings `object`, made for an element of the same role, to `element`: name, description and
/// bounds, with the signals for what changed, and its children likewise. Answers false when
/// `object` cannot show `element` (another role), which the caller then replaces.
bool refreshElementObject(AtkObject* object, const AccessibleElement& element, int index);

/// The children of a list that is shown no more: they answer as defunct from now on.
void retire(const std::vector<AtkObject*>& objects);

/// Brings the children `objects` of `parent` to `elements`, keeping what it can, and tells
/// AT-SPI what was removed and added.
void syncChildren(AtkObject* parent, std::vector<AtkObject*>& objects,
                  const std::vector<AccessibleElement>& elements,
                  const std::shared_ptr<WidgetAccess::Shared>& shared);

/// Appends the link objects of `objects` and their children, in reading order.
void collectLinks(const std::vector<AtkObject*>& objects, std::vector<AtkObject*>& links);

/// Tells the accessibility layer that a link object gained or lost the keyboard focus.
void setLinkFocused(AtkObject* link, bool focused);

/// Registers a GObject type of its class and instance sizes, made ready by `classInit`.
GType registerType(GType parent, const char* name, guint16 classSize, GClassInitFunc classInit,
                   guint16 instanceSize, GInstanceInitFunc instanceInit);
void addInterface(GType type, GType iface, GInterfaceInitFunc init);

/// The drawing area type whose accessible lists a `WidgetAccess`'s objects, and where on the
/// area the `WidgetAccess` is found.
GType accessibleAreaType();
GType accessibleWindowType();
void attachShared(GtkWidget* area, WidgetAccess::Shared* shared);

}  // namespace detail

}  // namespace host::desktop
