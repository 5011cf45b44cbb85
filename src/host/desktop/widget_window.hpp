// One placed widget on the desktop: its window and drawing area, what it shows, and the
// pointer on it (taps hit-tested as `tap` answers, drags that move it, the right-click menu).
#pragma once

#include <gtk/gtk.h>

#include <optional>
#include <string>
#include <vector>

#include "host/desktop/accessibility.hpp"
#include "host/desktop/events.hpp"
#include "host/desktop/placement.hpp"
#include "host/desktop/surface.hpp"
#include "platform/ui/text_measurer.hpp"
#include "platform/ui/widget_layout.hpp"
#include "platform/widgetkit/widget.hpp"

namespace host::desktop {

/// What a widget window shows: the facts the drawing, the taps and the accessibility layer
/// read, held in one place.
struct ShownWidget {
  std::string kind;
  std::string displayName;  ///< localized, from the catalogue
  platform::widgetkit::WidgetFamily family = platform::widgetkit::WidgetFamily::systemMedium;
  platform::ui::WidgetLayout layout;
  bool laidOut = false;  ///< `layout` holds an entry: the window has something to draw

  /// The widget's title: the first text its container draws.
  std::string title() const;
};

class WidgetWindow {
 public:
  /// What the window asks of the host that owns it.
  class Delegate {
   public:
    virtual void tapped(WidgetWindow& window, const std::string& url) = 0;
    virtual void moved(WidgetWindow& window) = 0;
    virtual void menuRequested(WidgetWindow& window, const GdkEvent* event) = 0;
    /// "Lock positions": a press never drags.
    virtual bool positionsLocked() const = 0;
    /// The window's frame painted a repaint; the host reports it once the display has it.
    virtual void painted(WidgetWindow& window) = 0;
    /// The window was closed through the window manager, or destroyed: the host lets the
    /// widget go (this object included) and uses nothing of it afterwards.
    virtual void closed(WidgetWindow& window) = 0;
    /// The host's one text measurer: its shaping cache serves every window's layout and drawing.
    virtual const platform::ui::SystemTextMeasurer& measurer() const = 0;

   protected:
    ~Delegate() = default;
  };

  WidgetWindow(const Surface& surface, Delegate& delegate, Placement placement, GdkMonitor* monitor,
               std::string displayName);
  ~WidgetWindow();
  WidgetWindow(const WidgetWindow&) = delete;
  WidgetWindow& operator=(const WidgetWindow&) = delete;

  /// Shows the entry in the window's family, repainting only when its layout draws something
  /// else than the one shown.
  void showEntry(const platform::widgetkit::HostEntry& entry, DrawReason reason);
  /// Puts the window at `origin` on `monitor`; the placement saves `savedMonitor`.
  void moveTo(GdkMonitor* monitor, platform::ui::Point origin,
              std::optional<std::string> savedMonitor);
  GdkMonitor* monitor() const { return monitor_; }
  /// Draws the widget in another family: a new size, a new layout of `entry`.
  void changeFamily(platform::widgetkit::WidgetFamily family,
                    const platform::widgetkit::HostEntry& entry);

  const Placement& placement() const { return placement_; }
  const ShownWidget& shown() const { return shown_; }
  GtkWindow* window() const { return window_; }
  GtkWidget* drawingArea() const { return area_; }
  /// Where the window is on the screen, in logical pixels.
  platform::ui::Rect frame() const;
  bool hasBeenDrawn() const { return drawnOnce_; }
  /// Gives the widget the keyboard (`--focus`, an assistive technology's grab-focus) until
  /// Escape, which hands it back to the window that had it, or a click elsewhere.
  void takeKeyboard();
  /// Whether the widget is being dragged.
  bool dragging() const { return press_ && press_->dragging; }
  /// A repaint was asked for and the window is on the screen, so its paint is still to come.
  bool awaitsPaint() const;
  /// The reason of the repaint painted since the last call, if any; the window counts as drawn.
  std::optional<DrawReason> takePainted();

  /// The one-shot reload timer the host keeps for this window (a GLib source id, 0 for none).
  unsigned reloadTimer = 0;

 private:
  void place();
  void tellScreenCorner();
  /// Lays the entry out; answers whether it draws something else than what is shown.
  bool layOut(const platform::widgetkit::HostEntry& entry);
  void askToDraw(DrawReason reason);
  void applySize();
  /// The input shape, and the bounding shape where the screen is not composited.
  void applyShapes();
  void forgetFrameClock();
  void letGoOfWindow();
  gboolean draw(cairo_t* cr);
  void afterPaint();
  gboolean press(const GdkEventButton& event);
  gboolean motion(const GdkEventMotion& event);
  gboolean release(const GdkEventButton& event);

  const Surface& surface_;
  Delegate& delegate_;
  Placement placement_;
  GdkMonitor* monitor_;
  ShownWidget shown_;
  GtkWindow* window_ = nullptr;
  GtkWidget* area_ = nullptr;
  std::optional<WidgetAccess> access_;  ///< what a screen reader and the keyboard reach

  std::optional<DrawReason> toDraw_;   ///< why the next paint is a repaint
  std::optional<DrawReason> painted_;  ///< a repaint done, to report once it reached the display
  int drawnScale_ = 0;
  bool drawnOnce_ = false;
  gulong afterPaintHandler_ = 0;
  GdkFrameClock* frameClock_ = nullptr;
  GdkScreen* screen_ = nullptr;
  struct Shape {
    platform::widgetkit::WidgetFamily family;
    bool composited;
    bool operator==(const Shape&) const = default;
  };
  std::optional<Shape> shaped_;  ///< the bounding shape set last
  gulong compositedChanged_ = 0;

  struct Press {
    platform::ui::Point at;      ///< in the widget, in points
    platform::ui::Point screen;  ///< on the screen, where the surface gives it
    platform::ui::Point origin;  ///< the placement's origin when it began
    /// The pointer's own motion at the press, where the surface reports it.
    std::optional<Surface::PointerMotion> motion;
    bool dragging = false;
  };
  /// How far the pointer went since the press by an event's time, by its own motion; none
  /// where that is not reported, or reported nothing since.
  std::optional<platform::ui::Point> travelSincePress(std::uint32_t time) const;
  std::optional<Press> press_;
  bool keyboardTaken_ = false;  ///< given by takeKeyboard, not yet handed back
};

}  // namespace host::desktop
