// A widget window: drawn by the same layout and renderer as `render`, at the monitor's scale,
// transparent outside the widget's rounded rectangle, which is also its input shape (and its
// shape on a screen without a compositing manager).
#include "host/desktop/widget_window.hpp"

#include <cmath>

#include "host/catalogue.hpp"
#include "host/desktop/accessible_tree.hpp"
#include "platform/ui/render.hpp"

namespace host::desktop {

using platform::ui::Point;
using platform::widgetkit::sizeOf;

namespace {

// A press and release within this distance, in pixels, is a tap; beyond it, a drag.
constexpr double tapSlop = 4;

// The widget's clip, as the renderer draws it.
const platform::ui::RenderOptions widgetClip{};

// The rounded rectangle of the widget as a region of whole pixels, for the window's shapes;
// `fringe` takes in the pixels its edge only touches, which the alpha channel draws.
cairo_region_t* roundedRegion(platform::ui::Size size, bool fringe = false) {
  const int width = static_cast<int>(std::ceil(size.width));
  const int height = static_cast<int>(std::ceil(size.height));
  cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A1, width, height);
  cairo_t* cr = cairo_create(mask);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  const double r = widgetClip.cornerRadius;
  cairo_new_sub_path(cr);
  cairo_arc(cr, size.width - r, r, r, -M_PI / 2, 0);
  cairo_arc(cr, size.width - r, size.height - r, r, 0, M_PI / 2);
  cairo_arc(cr, r, size.height - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, r, r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
  if (fringe) {
    cairo_set_line_width(cr, 2);
    cairo_stroke_preserve(cr);
  }
  cairo_fill(cr);
  cairo_destroy(cr);
  cairo_region_t* region = gdk_cairo_region_create_from_surface(mask);
  cairo_surface_destroy(mask);
  return region;
}

}  // namespace

std::string ShownWidget::title() const {
  for (const auto& node : layout.nodes) {
    if (node.type == platform::ui::DrawnNode::Type::text && !node.text->empty()) {
      return readableText(*node.text);
    }
  }
  return {};
}

WidgetWindow::WidgetWindow(const Surface& surface, Delegate& delegate, Placement placement,
                           GdkMonitor* monitor, std::string displayName)
    : surface_(surface), delegate_(delegate), placement_(std::move(placement)), monitor_(monitor) {
  if (monitor_ != nullptr) g_object_ref(monitor_);
  shown_.kind = placement_.kind;
  shown_.displayName = std::move(displayName);
  shown_.family = placement_.family;

  window_ = accessibleWindow();
  gtk_window_set_title(window_, shown_.displayName.c_str());
  screen_ = gtk_widget_get_screen(GTK_WIDGET(window_));
  if (GdkVisual* rgba = gdk_screen_get_rgba_visual(screen_)) {
    gtk_widget_set_visual(GTK_WIDGET(window_), rgba);
  }
  // The window paints nothing of its own: outside the rounded rectangle it stays transparent.
  gtk_widget_set_app_paintable(GTK_WIDGET(window_), TRUE);
  surface_.prepare(window_);
  if (monitor_ != nullptr) surface_.place(window_, monitor_, *placement_.origin);

  area_ = accessibleDrawingArea();
  gtk_widget_add_events(area_,
                        GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_BUTTON1_MOTION_MASK);
  gtk_container_add(GTK_CONTAINER(window_), area_);
  access_.emplace(window_, area_, shown_.displayName,
                  [this](const std::string& url) { delegate_.tapped(*this, url); });
  access_->onGrabFocus([this] { takeKeyboard(); });
  g_signal_connect(window_, "key-press-event",
                   G_CALLBACK(+[](GtkWidget*, GdkEventKey* event, gpointer self) -> gboolean {
                     auto* window = static_cast<WidgetWindow*>(self);
                     if (event->keyval != GDK_KEY_Escape || !window->keyboardTaken_) return FALSE;
                     window->keyboardTaken_ = false;
                     window->surface_.releaseKeyboard(window->window_, true);
                     return TRUE;
                   }),
                   this);
  // A click elsewhere: the keyboard has gone to another window already.
  g_signal_connect(window_, "focus-out-event",
                   G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer self) -> gboolean {
                     auto* window = static_cast<WidgetWindow*>(self);
                     if (window->keyboardTaken_) {
                       window->keyboardTaken_ = false;
                       window->surface_.releaseKeyboard(window->window_, false);
                     }
                     return FALSE;
                   }),
                   this);
  tellScreenCorner();
  applySize();

  g_signal_connect(area_, "draw", G_CALLBACK(+[](GtkWidget*, cairo_t* cr, gpointer self) {
                     return static_cast<WidgetWindow*>(self)->draw(cr);
                   }),
                   this);
  g_signal_connect(area_, "button-press-event",
                   G_CALLBACK(+[](GtkWidget*, GdkEventButton* event, gpointer self) {
                     return static_cast<WidgetWindow*>(self)->press(*event);
                   }),
                   this);
  g_signal_connect(area_, "button-release-event",
                   G_CALLBACK(+[](GtkWidget*, GdkEventButton* event, gpointer self) {
                     return static_cast<WidgetWindow*>(self)->release(*event);
                   }),
                   this);
  g_signal_connect(area_, "motion-notify-event",
                   G_CALLBACK(+[](GtkWidget*, GdkEventMotion* event, gpointer self) {
                     return static_cast<WidgetWindow*>(self)->motion(*event);
                   }),
                   this);
  g_signal_connect(area_, "notify::scale-factor",
                   G_CALLBACK(+[](GtkWidget*, GParamSpec*, gpointer self) {
                     auto* window = static_cast<WidgetWindow*>(self);
                     window->askToDraw(DrawReason::scale);
                   }),
                   this);
  // The shapes are set before the window is mapped (GTK gives them to the window as it is
  // realized), since a window manager may read them only as it maps the window, and again once
  // it is mapped, since GTK may reset the input shape as it maps a window.
  applyShapes();
  g_signal_connect_after(window_, "map", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                           static_cast<WidgetWindow*>(self)->applyShapes();
                         }),
                         this);
  compositedChanged_ = g_signal_connect_swapped(
      screen_, "composited-changed",
      G_CALLBACK(+[](gpointer self) { static_cast<WidgetWindow*>(self)->applyShapes(); }), this);
  // Closed through the window manager: the host removes the widget, and GTK destroys nothing
  // the host still holds.
  g_signal_connect(window_, "delete-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer self) {
                     auto* window = static_cast<WidgetWindow*>(self);
                     window->delegate_.closed(*window);
                     return TRUE;
                   }),
                   this);
  // Destroyed by someone else (GTK does so when the X window is destroyed from outside): the
  // window is gone, and so is the widget.
  g_signal_connect(window_, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                     auto* window = static_cast<WidgetWindow*>(self);
                     window->letGoOfWindow();
                     window->delegate_.closed(*window);
                   }),
                   this);
  g_signal_connect(window_, "unrealize", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                     static_cast<WidgetWindow*>(self)->forgetFrameClock();
                   }),
                   this);
  g_signal_connect_after(
      window_, "realize", G_CALLBACK(+[](GtkWidget* widget, gpointer self) {
        auto* window = static_cast<WidgetWindow*>(self);
        // Held: a window destroyed from outside disposes of its clock, and of the handlers on
        // it, before the widget is unrealized.
        window->frameClock_ = GDK_FRAME_CLOCK(g_object_ref(gtk_widget_get_frame_clock(widget)));
        window->afterPaintHandler_ = g_signal_connect_swapped(
            window->frameClock_, "after-paint",
            G_CALLBACK(+[](gpointer data) { static_cast<WidgetWindow*>(data)->afterPaint(); }),
            self);
      }),
      this);
}

WidgetWindow::~WidgetWindow() {
  if (reloadTimer != 0) g_source_remove(reloadTimer);
  forgetFrameClock();
  g_signal_handler_disconnect(screen_, compositedChanged_);
  if (window_ != nullptr) {
    GtkWidget* window = GTK_WIDGET(window_);
    letGoOfWindow();
    gtk_widget_destroy(window);
  }
  if (monitor_ != nullptr) g_object_unref(monitor_);
}

// None of this object's handlers runs once the window is going, whoever destroys it.
void WidgetWindow::letGoOfWindow() {
  forgetFrameClock();
  g_signal_handlers_disconnect_by_data(area_, this);
  g_signal_handlers_disconnect_by_data(window_, this);
  window_ = nullptr;
  area_ = nullptr;
}

void WidgetWindow::forgetFrameClock() {
  if (frameClock_ == nullptr) return;
  if (g_signal_handler_is_connected(frameClock_, afterPaintHandler_)) {
    g_signal_handler_disconnect(frameClock_, afterPaintHandler_);
  }
  g_object_unref(frameClock_);
  frameClock_ = nullptr;
  afterPaintHandler_ = 0;
}

void WidgetWindow::takeKeyboard() {
  keyboardTaken_ = true;
  surface_.takeKeyboard(window_);
}

void WidgetWindow::moveTo(GdkMonitor* monitor, Point origin,
                          std::optional<std::string> savedMonitor) {
  placement_.monitor = std::move(savedMonitor);
  const bool same =
      monitor == monitor_ && origin.x == placement_.origin->x && origin.y == placement_.origin->y;
  placement_.origin = origin;
  if (monitor != monitor_) {
    if (monitor != nullptr) g_object_ref(monitor);
    if (monitor_ != nullptr) g_object_unref(monitor_);
    monitor_ = monitor;
  }
  if (!same) place();
}

void WidgetWindow::place() {
  if (monitor_ == nullptr) return;
  surface_.place(window_, monitor_, *placement_.origin);
  tellScreenCorner();
}

// A layer surface is where the host put it, and only the host knows where that is on the
// screen: GDK reports 0,0 for it.
void WidgetWindow::tellScreenCorner() {
  if (!access_ || !surface_.placesWindows() || surface_.pointerOnScreen()) return;
  const auto at = frame();
  access_->setScreenCorner(Point{at.x, at.y});
}

platform::ui::Rect WidgetWindow::frame() const {
  GdkRectangle area{0, 0, 0, 0};
  if (monitor_ != nullptr) gdk_monitor_get_geometry(monitor_, &area);
  const auto size = sizeOf(shown_.family);
  return {area.x + std::floor(placement_.origin->x), area.y + std::floor(placement_.origin->y),
          size.width, size.height};
}

void WidgetWindow::showEntry(const platform::widgetkit::HostEntry& entry, DrawReason reason) {
  if (!layOut(entry)) return;
  askToDraw(reason);
  gtk_widget_show_all(GTK_WIDGET(window_));
}

void WidgetWindow::changeFamily(platform::widgetkit::WidgetFamily family,
                                const platform::widgetkit::HostEntry& entry) {
  if (family == shown_.family) return;
  shown_.family = family;
  placement_.family = family;
  layOut(entry);
  applySize();
  applyShapes();
  askToDraw(DrawReason::size);
}

bool WidgetWindow::layOut(const platform::widgetkit::HostEntry& entry) {
  auto layout =
      host::layOut(entry, shown_.family, platform::ui::ColorScheme::dark, delegate_.measurer());
  // What the layout draws decides, not the entry: a change elsewhere in the document leaves
  // this widget's pixels, texts and links as they are, and its window is not repainted.
  if (shown_.laidOut && layout == shown_.layout) return false;
  shown_.layout = std::move(layout);
  shown_.laidOut = true;
  access_->update(shown_.layout, shown_.title());
  return true;
}

void WidgetWindow::askToDraw(DrawReason reason) {
  if (reason == DrawReason::scale && gtk_widget_get_scale_factor(area_) == drawnScale_) return;
  // A repaint asked for before the last one was done keeps the first reason.
  if (!toDraw_) toDraw_ = reason;
  gtk_widget_queue_draw(area_);
}

void WidgetWindow::applySize() {
  const auto size = sizeOf(shown_.family);
  gtk_widget_set_size_request(area_, static_cast<int>(size.width), static_cast<int>(size.height));
  gtk_window_resize(window_, static_cast<int>(size.width), static_cast<int>(size.height));
}

void WidgetWindow::applyShapes() {
  cairo_region_t* region = roundedRegion(sizeOf(shown_.family));
  gtk_widget_input_shape_combine_region(GTK_WIDGET(window_), region);
  // The window's own shape leaves the corners out, down to the frame a reparenting window
  // manager puts around it, so that clicks there reach what lies below. Without a compositing
  // manager the transparent corners would show black, so the shape follows the edge's pixels;
  // with one, the alpha channel draws the edge, and the shape takes in every pixel it touches.
  // Set only as it changes: each new shape has the window manager reshape its frame.
  const Shape shape{shown_.family, gdk_screen_is_composited(screen_) == TRUE};
  if (shape != shaped_) {
    cairo_region_t* bounding =
        shape.composited ? roundedRegion(sizeOf(shown_.family), true) : region;
    gtk_widget_shape_combine_region(GTK_WIDGET(window_), bounding);
    if (bounding != region) cairo_region_destroy(bounding);
    shaped_ = shape;
  }
  cairo_region_destroy(region);
}

gboolean WidgetWindow::draw(cairo_t* cr) {
  const int scale = gtk_widget_get_scale_factor(area_);
  cairo_save(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_rgba(cr, 0, 0, 0, 0);
  cairo_paint(cr);
  cairo_restore(cr);
  if (shown_.laidOut) {
    // In device pixels, as `render` draws at the same scale, so the pixels are the same.
    cairo_save(cr);
    cairo_scale(cr, 1.0 / scale, 1.0 / scale);
    platform::ui::RenderOptions options;
    options.scale = scale;
    options.measurer = &delegate_.measurer();
    platform::ui::drawWidget(cr, shown_.layout, options);
    access_->drawFocus(cr, scale);
    cairo_restore(cr);
  }
  if (toDraw_) {
    painted_ = toDraw_;
    toDraw_.reset();
  }
  drawnScale_ = scale;
  return TRUE;
}

// The frame's paint is done; the host reports it with the other windows' repaints once the
// display has taken all their pixels.
void WidgetWindow::afterPaint() {
  if (painted_) delegate_.painted(*this);
}

bool WidgetWindow::awaitsPaint() const {
  if (!toDraw_ || !gtk_widget_get_mapped(area_)) return false;
  GdkWindow* window = gtk_widget_get_window(area_);
  return window != nullptr && gdk_window_is_viewable(window);
}

std::optional<DrawReason> WidgetWindow::takePainted() {
  auto reason = painted_;
  painted_.reset();
  if (reason) drawnOnce_ = true;
  return reason;
}

gboolean WidgetWindow::press(const GdkEventButton& event) {
  if (event.type != GDK_BUTTON_PRESS) return TRUE;
  if (event.button == GDK_BUTTON_SECONDARY) {
    delegate_.menuRequested(*this, reinterpret_cast<const GdkEvent*>(&event));
    return TRUE;
  }
  if (event.button != GDK_BUTTON_PRIMARY) return FALSE;
  press_ = Press{{event.x, event.y},
                 {event.x_root, event.y_root},
                 *placement_.origin,
                 surface_.pointerMotionAt(window_, event.time),
                 false};
  return TRUE;
}

std::optional<Point> WidgetWindow::travelSincePress(std::uint32_t time) const {
  if (!press_ || !press_->motion) return std::nullopt;
  const auto now = surface_.pointerMotionAt(window_, time);
  if (!now || now->count == press_->motion->count) return std::nullopt;
  return Point{now->at.x - press_->motion->at.x, now->at.y - press_->motion->at.y};
}

gboolean WidgetWindow::motion(const GdkEventMotion& event) {
  if (!press_) return FALSE;
  if (delegate_.positionsLocked()) return TRUE;
  const bool screen = surface_.pointerOnScreen();
  const auto travel = travelSincePress(event.time);
  const Point moved = travel ? *travel
                      : screen
                          ? Point{event.x_root - press_->screen.x, event.y_root - press_->screen.y}
                          : Point{event.x - press_->at.x, event.y - press_->at.y};
  if (!press_->dragging && std::hypot(moved.x, moved.y) <= tapSlop) return TRUE;
  if (!surface_.placesWindows()) {
    // The compositor alone moves a plain Wayland window.
    gtk_window_begin_move_drag(window_, GDK_BUTTON_PRIMARY, static_cast<int>(event.x_root),
                               static_cast<int>(event.y_root), event.time);
    press_.reset();
    return TRUE;
  }
  press_->dragging = true;
  // The widget goes as far as the pointer went since the press, never that added up per
  // motion: by the pointer's own motion where the surface reports it, else by the events. A
  // layer surface's events then stay in the surface's coordinates as it was at the press on
  // compositors that hold them so while the button is held (sway), so there too the offset
  // from the press is the pointer's way on the screen.
  placement_.origin =
      Point{std::round(press_->origin.x + moved.x), std::round(press_->origin.y + moved.y)};
  place();
  return TRUE;
}

gboolean WidgetWindow::release(const GdkEventButton& event) {
  if (event.button != GDK_BUTTON_PRIMARY || !press_) return FALSE;
  // The last motions before the release may not have come as events of their own.
  if (press_->dragging) {
    if (const auto travel = travelSincePress(event.time)) {
      placement_.origin =
          Point{std::round(press_->origin.x + travel->x), std::round(press_->origin.y + travel->y)};
      place();
    }
  }
  const auto press = *press_;
  press_.reset();
  if (press.dragging) {
    delegate_.moved(*this);
    return TRUE;
  }
  if (std::hypot(event.x - press.at.x, event.y - press.at.y) > tapSlop) return TRUE;
  // Hit-tested at the press, exactly as `tap` answers for that point.
  if (const auto url = platform::ui::hitTest(shown_.layout, press.at)) {
    delegate_.tapped(*this, url->absoluteString());
  }
  return TRUE;
}

}  // namespace host::desktop
