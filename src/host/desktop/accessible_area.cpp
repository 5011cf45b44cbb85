// The drawing area of a widget window and its accessible object, whose children are the drawn
// elements of the `WidgetAccess` attached to the area.
#include <gtk/gtk-a11y.h>

#include <cmath>
#include <cstring>

#include "host/desktop/accessible_objects.hpp"

namespace host::desktop::detail {

namespace {

using Shared = WidgetAccess::Shared;

// These instance and class structs carry only their parents; `registerType` is given their sizes.
struct AreaAccessible {
  GtkWidgetAccessible parent;
};
struct AreaAccessibleClass {
  GtkWidgetAccessibleClass parent;
};
struct Area {
  GtkDrawingArea parent;
};
struct AreaClass {
  GtkDrawingAreaClass parent;
};

// Created once. It is the key under which `attachShared` stores the shared state on the area.
GQuark sharedQuark() {
  static const GQuark quark = g_quark_from_static_string("tarnix-widget-access");
  return quark;
}

// Null when the accessible's widget is gone or no shared state has been attached to it.
Shared* sharedOf(AtkObject* object) {
  GtkWidget* widget = gtk_accessible_get_widget(GTK_ACCESSIBLE(object));
  if (widget == nullptr) return nullptr;
  return static_cast<Shared*>(g_object_get_qdata(G_OBJECT(widget), sharedQuark()));
}

gint areaChildCount(AtkObject* object) {
  const auto* shared = sharedOf(object);
  // The area's children are the objects in the shared state's `top`.
  return shared == nullptr ? 0 : static_cast<gint>(shared->top.size());
}

AtkObject* areaChild(AtkObject* object, gint index) {
  const auto* shared = sharedOf(object);
  if (shared == nullptr || index < 0 || static_cast<std::size_t>(index) >= shared->top.size()) {
    return nullptr;
  }
  // Gives a reference of the caller's own; `top` keeps its own.
  return ATK_OBJECT(g_object_ref(shared->top[static_cast<std::size_t>(index)]));
}

// A widget's extents from the screen position the host knows, rather than GDK's window origin,
// which a layer surface reports as 0,0.
void extentsFrom(GtkWidget* widget, const std::optional<platform::ui::Point>& corner,
                 const std::optional<platform::ui::Point>& window, gint* x, gint* y, gint* width,
                 gint* height, AtkCoordType coords) {
  *x = *y = *width = *height = -1;
  // All four stay at -1 when there is no widget or no known screen corner, so the extents read as
  // unknown.
  if (widget == nullptr || !corner) return;
  *width = gtk_widget_get_allocated_width(widget);
  *height = gtk_widget_get_allocated_height(widget);
  // Window coordinates are used only when asked for and known; otherwise the result is screen
  // coordinates. Corner (300,200) with window origin (280,180) gives x 20, y 20.
  const platform::ui::Point from =
      coords == ATK_XY_WINDOW && window ? *window : platform::ui::Point{0, 0};
  *x = static_cast<gint>(std::lround(corner->x - from.x));
  *y = static_cast<gint>(std::lround(corner->y - from.y));
}

// The area's top-left is the screen origin of the shared state. Coordinates relative to the parent
// are answered as window coordinates.
void areaExtents(AtkComponent* component, gint* x, gint* y, gint* width, gint* height,
                 AtkCoordType coords) {
  const auto* shared = sharedOf(ATK_OBJECT(component));
  GtkWidget* widget = gtk_accessible_get_widget(GTK_ACCESSIBLE(component));
  if (shared == nullptr) {
    *x = *y = *width = *height = -1;
    return;
  }
  extentsFrom(widget, shared->screenOrigin(), shared->windowOrigin(), x, y, width, height,
              coords == ATK_XY_PARENT ? ATK_XY_WINDOW : coords);
}

// The window's own corner is used both as the corner and as the window origin. So window
// coordinates give 0,0, and screen coordinates give the corner.
void frameExtents(AtkComponent* component, gint* x, gint* y, gint* width, gint* height,
                  AtkCoordType coords) {
  const auto* shared = sharedOf(ATK_OBJECT(component));
  GtkWidget* widget = gtk_accessible_get_widget(GTK_ACCESSIBLE(component));
  if (shared == nullptr) {
    *x = *y = *width = *height = -1;
    return;
  }
  const auto corner = shared->windowOrigin();
  extentsFrom(widget, corner, corner, x, y, width, height, coords);
}

// The widget taking the keyboard, as `--focus` gives it.
gboolean grabFocus(AtkComponent* component) {
  // FALSE when there is no shared state or no callback was given; otherwise the callback runs.
  const auto* shared = sharedOf(ATK_OBJECT(component));
  if (shared == nullptr || !shared->grabFocus) return FALSE;
  shared->grabFocus();
  return TRUE;
}

// The parent's component, with its extents and grab-focus replaced: what the subclass
// re-implements.
template <auto Extents>
void componentOverride(gpointer iface, gpointer) {
  // Every component method after the `GTypeInterface` header is copied from the parent, then only
  // the extents, grab-focus and size slots are changed. Every other component method stays the
  // parent's.
  auto* component = static_cast<AtkComponentIface*>(iface);
  const auto* parent = static_cast<AtkComponentIface*>(g_type_interface_peek_parent(iface));
  if (parent != nullptr) {
    // The header is skipped so this vtable keeps its own type fields.
    const auto header = sizeof(GTypeInterface);
    std::memcpy(reinterpret_cast<char*>(component) + header,
                reinterpret_cast<const char*>(parent) + header, sizeof(AtkComponentIface) - header);
  }
  component->get_extents = Extents;
  component->grab_focus = grabFocus;
  component->get_size = nullptr;  // then ATK takes the size from the extents
}

// The frame and window structs, like the area's, only wrap their parents.
struct FrameAccessible {
  GtkWindowAccessible parent;
};
struct FrameAccessibleClass {
  GtkWindowAccessibleClass parent;
};
struct Window {
  GtkWindow parent;
};
struct WindowClass {
  GtkWindowClass parent;
};

// Registered once, on the first call, through the static local's initialization.
GType frameAccessibleType() {
  static const GType type = [] {
    const GType made =
        registerType(GTK_TYPE_WINDOW_ACCESSIBLE, "TarnixWidgetFrameAccessible",
                     sizeof(FrameAccessibleClass), nullptr, sizeof(FrameAccessible), nullptr);
    addInterface(made, ATK_TYPE_COMPONENT, componentOverride<frameExtents>);
    return made;
  }();
  return type;
}

// Every window of this type gets the frame accessible, whose extents come from the shared state.
void windowClassInit(gpointer klass, gpointer) {
  gtk_widget_class_set_accessible_type(GTK_WIDGET_CLASS(klass), frameAccessibleType());
}

// The area accessible overrides only the child count and the child lookup.
void areaAccessibleClassInit(gpointer klass, gpointer) {
  auto* atk = ATK_OBJECT_CLASS(klass);
  atk->get_n_children = areaChildCount;
  atk->ref_child = areaChild;
}

GType areaAccessibleType() {
  static const GType type = [] {
    const GType made = registerType(GTK_TYPE_WIDGET_ACCESSIBLE, "TarnixWidgetAreaAccessible",
                                    sizeof(AreaAccessibleClass), areaAccessibleClassInit,
                                    sizeof(AreaAccessible), nullptr);
    addInterface(made, ATK_TYPE_COMPONENT, componentOverride<areaExtents>);
    return made;
  }();
  return type;
}

// Gives every area instance the accessible type above.
void areaClassInit(gpointer klass, gpointer) {
  auto* widget = GTK_WIDGET_CLASS(klass);
  gtk_widget_class_set_accessible_type(widget, areaAccessibleType());
  // The area groups what the widget shows; the frame around it carries the widget's name.
  gtk_widget_class_set_accessible_role(widget, ATK_ROLE_PANEL);
}

}  // namespace

// A static type with no flags and no base or finalize hooks. Class and instance sizes are
// `guint16`, as `GTypeInfo` takes them.
GType registerType(GType parent, const char* name, guint16 classSize, GClassInitFunc classInit,
                   guint16 instanceSize, GInstanceInitFunc instanceInit) {
  GTypeInfo info{};
  info.class_size = classSize;
  info.class_init = classInit;
  info.instance_size = instanceSize;
  info.instance_init = instanceInit;
  return g_type_register_static(parent, name, &info, GTypeFlags(0));
}

// Only the interface's init function is given; there is no finalize and no data.
void addInterface(GType type, GType iface, GInterfaceInitFunc init) {
  GInterfaceInfo info{};
  info.interface_init = init;
  g_type_add_interface_static(type, iface, &info);
}

// Registered once, on the first call.
GType accessibleAreaType() {
  static const GType type = registerType(GTK_TYPE_DRAWING_AREA, "TarnixWidgetArea",
                                         sizeof(AreaClass), areaClassInit, sizeof(Area), nullptr);
  return type;
}

GType accessibleWindowType() {
  static const GType type = registerType(GTK_TYPE_WINDOW, "TarnixWidgetWindow", sizeof(WindowClass),
                                         windowClassInit, sizeof(Window), nullptr);
  return type;
}

// Stored without a destroy-notify, so the area neither owns nor frees the shared state.
void attachShared(GtkWidget* area, Shared* shared) {
  g_object_set_qdata(G_OBJECT(area), sharedQuark(), shared);
}

}  // namespace host::desktop::detail
