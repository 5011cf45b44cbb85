// The drawing area of a widget window and its accessible object, whose children are the drawn
// elements of the `WidgetAccess` attached to the area.
#include <gtk/gtk-a11y.h>

#include "host/desktop/accessible_objects.hpp"

namespace host::desktop::detail {

namespace {

using Shared = WidgetAccess::Shared;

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

GQuark sharedQuark() {
  static const GQuark quark = g_quark_from_static_string("tarnix-widget-access");
  return quark;
}

Shared* sharedOf(AtkObject* object) {
  GtkWidget* widget = gtk_accessible_get_widget(GTK_ACCESSIBLE(object));
  if (widget == nullptr) return nullptr;
  return static_cast<Shared*>(g_object_get_qdata(G_OBJECT(widget), sharedQuark()));
}

gint areaChildCount(AtkObject* object) {
  const auto* shared = sharedOf(object);
  return shared == nullptr ? 0 : static_cast<gint>(shared->top.size());
}

AtkObject* areaChild(AtkObject* object, gint index) {
  const auto* shared = sharedOf(object);
  if (shared == nullptr || index < 0 || static_cast<std::size_t>(index) >= shared->top.size()) {
    return nullptr;
  }
  return ATK_OBJECT(g_object_ref(shared->top[static_cast<std::size_t>(index)]));
}

void areaAccessibleClassInit(gpointer klass, gpointer) {
  auto* atk = ATK_OBJECT_CLASS(klass);
  atk->get_n_children = areaChildCount;
  atk->ref_child = areaChild;
}

GType areaAccessibleType() {
  static const GType type = registerType(GTK_TYPE_WIDGET_ACCESSIBLE, "TarnixWidgetAreaAccessible",
                                         sizeof(AreaAccessibleClass), areaAccessibleClassInit,
                                         sizeof(AreaAccessible), nullptr);
  return type;
}

void areaClassInit(gpointer klass, gpointer) {
  auto* widget = GTK_WIDGET_CLASS(klass);
  gtk_widget_class_set_accessible_type(widget, areaAccessibleType());
  // The area groups what the widget shows; the frame around it carries the widget's name.
  gtk_widget_class_set_accessible_role(widget, ATK_ROLE_PANEL);
}

}  // namespace

GType registerType(GType parent, const char* name, guint16 classSize, GClassInitFunc classInit,
                   guint16 instanceSize, GInstanceInitFunc instanceInit) {
  GTypeInfo info{};
  info.class_size = classSize;
  info.class_init = classInit;
  info.instance_size = instanceSize;
  info.instance_init = instanceInit;
  return g_type_register_static(parent, name, &info, GTypeFlags(0));
}

void addInterface(GType type, GType iface, GInterfaceInitFunc init) {
  GInterfaceInfo info{};
  info.interface_init = init;
  g_type_add_interface_static(type, iface, &info);
}

GType accessibleAreaType() {
  static const GType type = registerType(GTK_TYPE_DRAWING_AREA, "TarnixWidgetArea",
                                         sizeof(AreaClass), areaClassInit, sizeof(Area), nullptr);
  return type;
}

void attachShared(GtkWidget* area, Shared* shared) {
  g_object_set_qdata(G_OBJECT(area), sharedQuark(), shared);
}

}  // namespace host::desktop::detail
