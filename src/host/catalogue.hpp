// The host's view of the bundle: the widgets' configurations in the bundle's order, and how
// the host draws one of them in one family.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/environment.hpp"
#include "platform/ui/widget_layout.hpp"
#include "platform/widgetkit/widget.hpp"

namespace host {

/// A usage error: a one-line message, exit status 2.
struct UsageError {
  std::string message;
};

class Catalogue {
 public:
  explicit Catalogue(const platform::widgetkit::HostBundle& bundle);

  const std::vector<platform::widgetkit::WidgetConfiguration>& widgets() const { return widgets_; }
  /// The extension's document services: its document's location and its check.
  const platform::widgetkit::DocumentServices& document() const { return document_; }
  /// The configuration of `kind`; throws UsageError for a kind the bundle does not offer.
  const platform::widgetkit::WidgetConfiguration& widget(std::string_view kind) const;

 private:
  std::vector<platform::widgetkit::WidgetConfiguration> widgets_;
  platform::widgetkit::DocumentServices document_;
};

/// A family by its command-line name; throws UsageError for any other name.
platform::widgetkit::WidgetFamily parseFamily(std::string_view name);

/// Asks the configuration for a timeline, as the host does before drawing.
platform::widgetkit::HostTimeline requestTimeline(
    const platform::widgetkit::WidgetConfiguration& widget,
    platform::widgetkit::WidgetFamily family);

/// The entry of a timeline that is current at `now`: the last one dated at or before it, else
/// the first.
const platform::widgetkit::HostEntry& currentEntry(
    const platform::widgetkit::HostTimeline& timeline, const platform::foundation::Date& now);

/// When the host asks the provider again: the timeline's reload date; for a timeline that ends,
/// once its last entry is shown, but never sooner than five minutes from `now`, so that entries
/// already past are not asked for in a tight loop; never, for one that says never.
std::optional<platform::foundation::Date> nextReloadDate(
    const platform::widgetkit::HostTimeline& timeline, const platform::foundation::Date& now);

/// Lays out an entry's content in a family at its size. A host keeps one measurer and hands it
/// to drawing too, so that what layout shaped is drawn without shaping it again; without one, a
/// measurer is made for this one layout.
platform::ui::WidgetLayout layOut(
    const platform::widgetkit::HostEntry& entry, platform::widgetkit::WidgetFamily family,
    platform::ui::ColorScheme scheme,
    const platform::ui::TextMeasurer& measurer = platform::ui::SystemTextMeasurer());

/// Asks for a timeline and lays out the entry that is current now, as the host does to draw.
platform::ui::WidgetLayout layOutCurrent(
    const platform::widgetkit::WidgetConfiguration& widget,
    platform::widgetkit::WidgetFamily family, platform::ui::ColorScheme scheme,
    const platform::ui::TextMeasurer& measurer = platform::ui::SystemTextMeasurer());

/// The file a drawn widget is written to: `<kind>-<family>.<format>`.
std::string imageFileName(const platform::widgetkit::WidgetConfiguration& widget,
                          platform::widgetkit::WidgetFamily family, std::string_view format);

/// Writes a whole file, creating its directory; throws UsageError when that fails.
void writeFile(const std::string& path, std::string_view bytes);
void makeDirectories(const std::string& path);

}  // namespace host
