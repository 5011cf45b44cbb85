// The widget menu, in the host's localized texts.
#include "host/desktop/menu.hpp"

#include <memory>
#include <string>

#include "platform/ui/view.hpp"

namespace host::desktop {

using platform::ui::localizedString;
using platform::widgetkit::WidgetFamily;

namespace {

// Runs `action` from the main loop, once the menu that chose it is gone: an action may remove
// the window the menu was opened on.
void later(std::function<void()> action) {
  // The action is moved into a heap std::function that the idle source owns; the destroy notify
  // deletes it once the source is gone, and returning G_SOURCE_REMOVE makes the callback run
  // exactly once.
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      new std::function<void()>(std::move(action)),
      [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

// The stored std::function lives as long as the signal handler. The destroy notify frees it when
// the handler is disconnected, for instance when the item is destroyed with its menu.
void onActivate(GtkWidget* item, std::function<void()> action) {
  g_signal_connect_data(
      item, "activate", G_CALLBACK(+[](GtkWidget*, gpointer data) {
        // This copies the stored action instead of moving it. The handler keeps its own copy, so a
        // second activation still has one to queue.
        later(*static_cast<std::function<void()>*>(data));
      }),
      new std::function<void()>(std::move(action)),
      [](gpointer data, GClosure*) { delete static_cast<std::function<void()>*>(data); },
      GConnectFlags{});
}

// A plain item whose label is the localized text for `key`.
GtkWidget* item(const char* key, std::function<void()> action) {
  GtkWidget* widget = gtk_menu_item_new_with_label(localizedString(key).c_str());
  onActivate(widget, std::move(action));
  return widget;
}

// A widget of the catalogue: its display name, and below it its description.
GtkWidget* widgetItem(const platform::widgetkit::WidgetConfiguration& widget,
                      std::function<void()> action) {
  // Both texts are escaped because they are spliced into Pango markup below. A name containing "&"
  // or "<" would otherwise break the markup.
  gchar* name = g_markup_escape_text(localizedString(widget.displayName()).c_str(), -1);
  gchar* description = g_markup_escape_text(localizedString(widget.descriptionText()).c_str(), -1);
  const std::string markup = std::string(name) + "\n<small>" + description + "</small>";
  g_free(name);
  g_free(description);
  // The item is created with an empty label so that it has a GtkLabel child, whose markup is then
  // replaced.
  GtkWidget* entry = gtk_menu_item_new_with_label("");
  gtk_label_set_markup(GTK_LABEL(gtk_bin_get_child(GTK_BIN(entry))), markup.c_str());
  onActivate(entry, std::move(action));
  return entry;
}

}  // namespace

void popUpMenu(const GdkEvent* event, const Catalogue& catalogue, WidgetFamily current,
               bool positionsLocked, MenuActions actions) {
  // One MenuActions is shared by every item's closure. It lives until the last stored handler and
  // the last queued call have released it.
  auto shared = std::make_shared<MenuActions>(std::move(actions));
  GtkWidget* menu = gtk_menu_new();
  GSList* group = nullptr;
  // The order of this array is the order of the radio items, which the index lookup below relies
  // on.
  const std::pair<WidgetFamily, const char*> sizes[] = {{WidgetFamily::systemSmall, "Small"},
                                                        {WidgetFamily::systemMedium, "Medium"},
                                                        {WidgetFamily::systemLarge, "Large"}};
  for (const auto& [family, key] : sizes) {
    // The first item gets a null group and starts a new one. Each later item joins the group read
    // back from the item before it.
    GtkWidget* size = gtk_radio_menu_item_new_with_label(group, localizedString(key).c_str());
    group = gtk_radio_menu_item_get_group(GTK_RADIO_MENU_ITEM(size));
    gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(size), family == current);
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), size);
  }
  // Connected once the current size is checked: checking a radio item activates the others.
  GList* children = gtk_container_get_children(GTK_CONTAINER(menu));
  // At this point the menu holds only the three radio items, so a child's position is its index
  // into `sizes`. For example, the second child is index 1, which is systemMedium.
  for (GList* child = children; child != nullptr; child = child->next) {
    const auto family = sizes[g_list_position(children, child)].first;
    // The current size gets no handler, so choosing it again does nothing.
    if (family != current) {
      onActivate(GTK_WIDGET(child->data), [shared, family] { shared->resize(family); });
    }
  }
  // This frees only the list cells; the items stay in the menu.
  g_list_free(children);
  gtk_menu_shell_append(GTK_MENU_SHELL(menu), gtk_separator_menu_item_new());

  GtkWidget* add = gtk_menu_item_new_with_label(localizedString("Add widget").c_str());
  GtkWidget* widgets = gtk_menu_new();
  for (const auto& widget : catalogue.widgets()) {
    gtk_menu_shell_append(GTK_MENU_SHELL(widgets),
                          widgetItem(widget, [shared, &widget] { shared->add(widget); }));
  }
  gtk_menu_item_set_submenu(GTK_MENU_ITEM(add), widgets);
  gtk_menu_shell_append(GTK_MENU_SHELL(menu), add);
  gtk_menu_shell_append(GTK_MENU_SHELL(menu),
                        item("Remove widget", [shared] { shared->remove(); }));
  gtk_menu_shell_append(GTK_MENU_SHELL(menu), gtk_separator_menu_item_new());
  GtkWidget* lock = gtk_check_menu_item_new_with_label(localizedString("Lock positions").c_str());
  gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(lock), positionsLocked);
  // Connected once it shows the current setting, which would otherwise toggle it.
  onActivate(lock, [shared, positionsLocked] { shared->lockPositions(!positionsLocked); });
  gtk_menu_shell_append(GTK_MENU_SHELL(menu), lock);
  gtk_menu_shell_append(GTK_MENU_SHELL(menu), item("Quit", [shared] { shared->quit(); }));

  // This sinks the floating reference and takes one of its own, so the menu stays alive until the
  // deactivate handler's unref.
  g_object_ref_sink(menu);
  g_signal_connect(menu, "deactivate", G_CALLBACK(+[](GtkWidget* closed, gpointer) {
                     // Destruction is queued on the main loop rather than done inside the menu's
                     // own deactivate emission.
                     later([closed] {
                       // Destroying the menu disconnects the items' handlers, which frees each
                       // stored action and its share of `shared`; the unref then drops the
                       // reference taken by ref_sink.
                       gtk_widget_destroy(closed);
                       g_object_unref(closed);
                     });
                   }),
                   nullptr);
  // The items were created hidden; show_all makes the whole tree visible at once.
  gtk_widget_show_all(menu);
  gtk_menu_popup_at_pointer(GTK_MENU(menu), event);
}

}  // namespace host::desktop
