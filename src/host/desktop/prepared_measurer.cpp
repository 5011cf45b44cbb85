// The measurer's fonts loaded by laying out placeholders on a worker thread.
#include "host/desktop/prepared_measurer.hpp"

#include <set>
#include <utility>

namespace host::desktop {

PreparedMeasurer::PreparedMeasurer(const Catalogue& catalogue,
                                   const std::vector<Placement>& placements) {
  // Each kind and family once: a second widget of the same kind uses the same fonts.
  std::set<std::pair<std::string, platform::widgetkit::WidgetFamily>> shown;
  std::vector<
      std::pair<const platform::widgetkit::WidgetConfiguration*, platform::widgetkit::WidgetFamily>>
      widgets;
  for (const auto& placement : placements) {
    if (shown.emplace(placement.kind, placement.family).second) {
      widgets.emplace_back(&catalogue.widget(placement.kind), placement.family);
    }
  }
  if (widgets.empty()) return;
  worker_ = std::thread([this, widgets = std::move(widgets)] {
    for (const auto& [widget, family] : widgets) {
      layOut(widget->placeholder({family, false}), family, platform::ui::ColorScheme::dark,
             measurer_);
    }
  });
}

PreparedMeasurer::~PreparedMeasurer() {
  if (worker_.joinable()) worker_.join();
}

const platform::ui::SystemTextMeasurer& PreparedMeasurer::get() const {
  if (worker_.joinable()) worker_.join();
  return measurer_;
}

}  // namespace host::desktop
