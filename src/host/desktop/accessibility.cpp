// A widget window's accessibility and keyboard use: the frame's name and description, the
// drawn tree kept in step with each layout, and the keys that move between links.
#include "host/desktop/accessibility.hpp"

#include <cstdio>

#include "host/desktop/accessible_objects.hpp"

namespace host::desktop {

using Shared = WidgetAccess::Shared;

namespace {

// Only Shift may be held: Shift+Tab gives shiftTab, Ctrl+Tab gives other, and Shift+Return gives
// other rather than activate.
FocusKey focusKeyOf(const GdkEventKey& event) {
  // With Control, Alt or Super held the key is a shortcut of the desktop's, not the widget's.
  const auto modifiers = event.state & gtk_accelerator_get_default_mod_mask();
  if ((modifiers & ~static_cast<guint>(GDK_SHIFT_MASK)) != 0) return FocusKey::other;
  const bool shift = (modifiers & GDK_SHIFT_MASK) != 0;
  switch (event.keyval) {
    case GDK_KEY_Tab:
    case GDK_KEY_KP_Tab:
      return shift ? FocusKey::shiftTab : FocusKey::tab;
    // This keyval arrives already shifted, so it means backwards whether or not Shift is reported.
    case GDK_KEY_ISO_Left_Tab:
      return FocusKey::shiftTab;
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter:
    case GDK_KEY_space:
    case GDK_KEY_KP_Space:
      return shift ? FocusKey::other : FocusKey::activate;
    default:
      return FocusKey::other;
  }
}

// Answering TRUE stops the key from going further; unhandled keys go on to the window's other
// handlers. The open callback runs only when the outcome names a URL and a callback was given.
gboolean keyPressed(GtkWidget*, GdkEventKey* event, gpointer data) {
  auto* shared = static_cast<Shared*>(data);
  const auto outcome =
      pressKey(shared->links, shared->focus, focusKeyOf(*event), shared->widgetURL);
  if (!outcome.handled) return FALSE;
  if (outcome.focus != shared->focus) shared->setFocus(outcome.focus);
  if (outcome.open && shared->open) shared->open(*outcome.open);
  return TRUE;
}

// Re-applying the same index makes setFocus report the focused state and redraw the ring for the
// window's new keyboard state.
void toplevelFocusChanged(GObject*, GParamSpec*, gpointer data) {
  auto* shared = static_cast<Shared*>(data);
  // The ring and the focused state show only while the window has the keyboard.
  shared->setFocus(shared->focus);
}

}  // namespace

bool Shared::windowFocused() const {
  return window != nullptr && gtk_window_has_toplevel_focus(window);
}

// An index past the current link objects becomes no focus. The index is kept while the window
// lacks the keyboard; only the reported state and the ring depend on windowFocused.
void Shared::setFocus(LinkFocus next) {
  if (next && *next >= linkObjects.size()) next.reset();
  focus = next;
  const bool keyboard = windowFocused();
  // Losses first, so that a screen reader hears the new focus last.
  for (std::size_t i = 0; i < linkObjects.size(); ++i) {
    if (!(keyboard && focus == i)) detail::setLinkFocused(linkObjects[i], false);
  }
  if (keyboard && focus) detail::setLinkFocused(linkObjects[*focus], true);
  if (area != nullptr) gtk_widget_queue_draw(area);
}

// A corner set through setScreenCorner takes precedence over the window's own origin; before the
// window has a GdkWindow there is no origin.
std::optional<platform::ui::Point> Shared::windowOrigin() const {
  if (window == nullptr) return std::nullopt;
  if (placedCorner) return placedCorner;
  GdkWindow* gdkWindow = gtk_widget_get_window(GTK_WIDGET(window));
  if (gdkWindow == nullptr) return std::nullopt;
  int x = 0;
  int y = 0;
  gdk_window_get_origin(gdkWindow, &x, &y);
  return platform::ui::Point{static_cast<double>(x), static_cast<double>(y)};
}

std::optional<platform::ui::Point> Shared::screenOrigin() const {
  const auto corner = windowOrigin();
  if (!corner || area == nullptr) return std::nullopt;
  int x = 0;
  int y = 0;
  // Adds the drawing area's offset inside the window to the window's corner; fails if the area is
  // not inside that window.
  if (!gtk_widget_translate_coordinates(area, GTK_WIDGET(window), 0, 0, &x, &y)) {
    return std::nullopt;
  }
  return platform::ui::Point{corner->x + x, corner->y + y};
}

GtkWidget* accessibleDrawingArea() {
  return GTK_WIDGET(g_object_new(detail::accessibleAreaType(), nullptr));
}

GtkWindow* accessibleWindow() {
  return GTK_WINDOW(
      g_object_new(detail::accessibleWindowType(), "type", GTK_WINDOW_TOPLEVEL, nullptr));
}

WidgetAccess::WidgetAccess(GtkWindow* window, GtkWidget* area, std::string displayName,
                           OpenURL open)
    : shared_(std::make_shared<Shared>()) {
  if (!G_TYPE_CHECK_INSTANCE_TYPE(area, detail::accessibleAreaType())) {
    // Any other drawing area lists no children: the window is read as an empty frame.
    std::fputs("tarnix-widgets: a widget's drawing area was not made for accessibility\n", stderr);
  }
  shared_->window = window;
  shared_->area = area;
  shared_->open = std::move(open);
  // The weak pointers null window and area when those objects are destroyed, which is why every
  // later use checks for nullptr.
  g_object_add_weak_pointer(G_OBJECT(window), reinterpret_cast<gpointer*>(&shared_->window));
  g_object_add_weak_pointer(G_OBJECT(area), reinterpret_cast<gpointer*>(&shared_->area));
  detail::attachShared(area, shared_.get());
  detail::attachShared(GTK_WIDGET(window), shared_.get());

  AtkObject* frame = gtk_widget_get_accessible(GTK_WIDGET(window));
  atk_object_set_role(frame, ATK_ROLE_FRAME);
  atk_object_set_name(frame, displayName.c_str());

  // The handlers get a raw pointer to Shared, so the destructor must disconnect them before
  // shared_ goes away.
  g_signal_connect(window, "key-press-event", G_CALLBACK(keyPressed), shared_.get());
  g_signal_connect(window, "notify::has-toplevel-focus", G_CALLBACK(toplevelFocusChanged),
                   shared_.get());
}

void WidgetAccess::onGrabFocus(std::function<void()> take) {
  shared_->grabFocus = std::move(take);
}

// Detaches Shared from whichever objects still exist, then retires the top-level accessible
// children before dropping this object's references to them.
WidgetAccess::~WidgetAccess() {
  if (shared_->window != nullptr) {
    g_signal_handlers_disconnect_by_data(shared_->window, shared_.get());
    g_object_remove_weak_pointer(G_OBJECT(shared_->window),
                                 reinterpret_cast<gpointer*>(&shared_->window));
  }
  if (shared_->window != nullptr) detail::attachShared(GTK_WIDGET(shared_->window), nullptr);
  if (shared_->area != nullptr) {
    detail::attachShared(shared_->area, nullptr);
    g_object_remove_weak_pointer(G_OBJECT(shared_->area),
                                 reinterpret_cast<gpointer*>(&shared_->area));
  }
  detail::retire(shared_->top);
  for (auto* object : shared_->top) g_object_unref(object);
}

void WidgetAccess::update(const platform::ui::WidgetLayout& layout, const std::string& title) {
  auto& shared = *shared_;
  if (shared.window != nullptr) {
    AtkObject* frame = gtk_widget_get_accessible(GTK_WIDGET(shared.window));
    const char* description = atk_object_get_description(frame);
    // The description is set only when it differs from the title, so an unchanged title is left
    // untouched.
    if (title != (description != nullptr ? description : "")) {
      atk_object_set_description(frame, title.c_str());
    }
  }
  if (shared.area != nullptr) {
    // The accessible children are synced first because collectLinks reads link objects from the
    // synced top list.
    detail::syncChildren(gtk_widget_get_accessible(shared.area), shared.top,
                         accessibleElements(layout), shared_);
  }
  const auto links = focusableLinks(layout);
  // The new focus is worked out against the old links before they are replaced, then applied
  // through setFocus, which clamps it to the new link objects.
  const auto focus = refocus(shared.links, shared.focus, links);
  shared.links = links;
  shared.linkObjects.clear();
  detail::collectLinks(shared.top, shared.linkObjects);
  shared.widgetURL =
      layout.widgetURL ? std::optional(layout.widgetURL->absoluteString()) : std::nullopt;
  shared.scheme = layout.colorScheme;
  shared.setFocus(focus);
}

void WidgetAccess::drawFocus(cairo_t* cr, double scale) const {
  const auto& shared = *shared_;
  // Guards against a focus index past the current links as well as a window without the keyboard.
  if (!shared.focus || !shared.windowFocused() || *shared.focus >= shared.links.size()) return;
  drawFocusRing(cr, shared.links[*shared.focus], shared.scheme, scale);
}

void WidgetAccess::setScreenCorner(std::optional<platform::ui::Point> corner) {
  shared_->placedCorner = corner;
}

}  // namespace host::desktop
