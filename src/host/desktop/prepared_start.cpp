// The font configuration, and the placed widgets' first timelines and layouts, on threads of
// their own.
#include "host/desktop/prepared_start.hpp"

#include "platform/foundation/clock.hpp"

namespace host::desktop {

PreparedStart::PreparedStart()
    : configuration_([] { platform::ui::SystemTextMeasurer::loadFontConfiguration(); }) {}

void PreparedStart::begin(const Catalogue& catalogue, const std::vector<Placement>& placements) {
  std::vector<std::pair<Key, const platform::widgetkit::WidgetConfiguration*>> widgets;
  for (const auto& placement : placements) {
    Key key{placement.kind, placement.family};
    // A second widget of the same kind and family asks for its own timeline, as it does later.
    if (timelines_.emplace(key, std::nullopt).second) {
      widgets.emplace_back(std::move(key), &catalogue.widget(placement.kind));
    }
  }
  worker_ = std::thread([this, widgets = std::move(widgets)] {
    configuration_.join();
    measurer_ = std::make_unique<platform::ui::SystemTextMeasurer>();
    for (const auto& [key, widget] : widgets) {
      const auto& timeline = timelines_.at(key).emplace(requestTimeline(*widget, key.second));
      layOut(currentEntry(timeline, platform::foundation::Clock::system().now()), key.second,
             platform::ui::ColorScheme::dark, *measurer_);
    }
  });
}

PreparedStart::~PreparedStart() {
  finish();
}

void PreparedStart::finish() const {
  // The worker joins the configuration's thread; without one, this does.
  if (worker_.joinable()) worker_.join();
  if (configuration_.joinable()) configuration_.join();
}

const platform::ui::SystemTextMeasurer& PreparedStart::measurer() const {
  finish();
  if (!measurer_) {
    // Never begun: made here, on the thread that asks.
    measurer_ = std::make_unique<platform::ui::SystemTextMeasurer>();
  }
  return *measurer_;
}

std::optional<platform::widgetkit::HostTimeline> PreparedStart::take(
    const std::string& kind, platform::widgetkit::WidgetFamily family) {
  finish();
  const auto found = timelines_.find(Key{kind, family});
  if (found == timelines_.end()) return std::nullopt;
  return std::move(timelines_.extract(found).mapped());
}

void PreparedStart::discard() {
  finish();
  timelines_.clear();
}

}  // namespace host::desktop
