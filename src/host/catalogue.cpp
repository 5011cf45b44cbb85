// Reading the bundle, asking for timelines and laying out entries, as the platform's host does.
#include "host/catalogue.hpp"

#include <chrono>
#include <filesystem>
#include <fstream>

namespace host {

using platform::widgetkit::HostEntry;
using platform::widgetkit::HostTimeline;
using platform::widgetkit::WidgetConfiguration;
using platform::widgetkit::WidgetFamily;

Catalogue::Catalogue(const platform::widgetkit::HostBundle& bundle) {
  for (const auto& widget : bundle.body()) widgets_.push_back(widget.body());
}

const WidgetConfiguration& Catalogue::widget(std::string_view kind) const {
  for (const auto& widget : widgets_) {
    if (widget.kind() == kind) return widget;
  }
  std::string known;
  for (const auto& widget : widgets_) known += (known.empty() ? "" : ", ") + widget.kind();
  throw UsageError{"unknown kind \"" + std::string(kind) + "\" (the kinds are " + known + ")"};
}

WidgetFamily parseFamily(std::string_view name) {
  if (auto family = platform::widgetkit::familyFromName(name)) return *family;
  throw UsageError{"unknown family \"" + std::string(name) +
                   "\" (the families are small, medium, large)"};
}

HostTimeline requestTimeline(const WidgetConfiguration& widget, WidgetFamily family) {
  std::optional<HostTimeline> answer;
  widget.getTimeline(platform::widgetkit::TimelineProviderContext{family, false},
                     [&](HostTimeline timeline) { answer = std::move(timeline); });
  // A provider that never completes leaves the widget without content: the host shows the
  // placeholder instead, as it does while it waits.
  if (!answer || answer->entries.empty()) {
    return HostTimeline{{widget.placeholder({family, false})},
                        platform::widgetkit::TimelineReloadPolicy::atEnd()};
  }
  return std::move(*answer);
}

const HostEntry& currentEntry(const HostTimeline& timeline, const platform::foundation::Date& now) {
  const HostEntry* current = &timeline.entries.front();
  for (const auto& entry : timeline.entries) {
    if (entry.date <= now) current = &entry;
  }
  return *current;
}

platform::ui::WidgetLayout layOut(const HostEntry& entry, WidgetFamily family,
                                  platform::ui::ColorScheme scheme,
                                  const platform::ui::TextMeasurer& measurer) {
  const auto environment = platform::ui::EnvironmentValues()
                               .withColorScheme(scheme)
                               .with<platform::widgetkit::WidgetFamilyKey>(family);
  return platform::ui::layoutWidget(entry.content, platform::widgetkit::sizeOf(family), environment,
                                    measurer);
}

platform::ui::WidgetLayout layOutCurrent(const WidgetConfiguration& widget, WidgetFamily family,
                                         platform::ui::ColorScheme scheme,
                                         const platform::ui::TextMeasurer& measurer) {
  const auto timeline = requestTimeline(widget, family);
  return layOut(
      currentEntry(timeline, platform::foundation::Date(std::chrono::system_clock::now())), family,
      scheme, measurer);
}

std::string imageFileName(const WidgetConfiguration& widget, WidgetFamily family,
                          std::string_view format) {
  return widget.kind() + "-" + std::string(platform::widgetkit::familyName(family)) + "." +
         std::string(format);
}

void makeDirectories(const std::string& path) {
  std::error_code error;
  std::filesystem::create_directories(path, error);
  if (error || !std::filesystem::is_directory(path)) {
    throw UsageError{"cannot create directory " + path + ": " + error.message()};
  }
}

void writeFile(const std::string& path, std::string_view bytes) {
  const auto parent = std::filesystem::path(path).parent_path();
  if (!parent.empty()) makeDirectories(parent.string());
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  file.close();
  if (!file) throw UsageError{"cannot write " + path};
}

}  // namespace host
