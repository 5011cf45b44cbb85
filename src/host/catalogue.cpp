// Reading the bundle, asking for timelines and laying out entries, as the platform's host does.
#include "host/catalogue.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/foundation/clock.hpp"

namespace host {

using platform::widgetkit::HostEntry;
using platform::widgetkit::HostTimeline;
using platform::widgetkit::WidgetConfiguration;
using platform::widgetkit::WidgetFamily;

// Copies each widget's configuration out of the bundle in the bundle's order and keeps the
// document services; widget() scans this list from the front, so when two configurations share a
// kind the first one wins.
Catalogue::Catalogue(const platform::widgetkit::HostBundle& bundle) : document_(bundle.document) {
  for (const auto& widget : bundle.body()) widgets_.push_back(widget.body());
}

const WidgetConfiguration& Catalogue::widget(std::string_view kind) const {
  for (const auto& widget : widgets_) {
    if (widget.kind() == kind) return widget;
  }
  // The message lists every kind joined by ", ": for kinds a and b it ends "(the kinds are a, b)".
  std::string known;
  for (const auto& widget : widgets_) known += (known.empty() ? "" : ", ") + widget.kind();
  throw UsageError{"unknown kind \"" + std::string(kind) + "\" (the kinds are " + known + ")"};
}

WidgetFamily parseFamily(std::string_view name) {
  if (auto family = platform::widgetkit::familyFromName(name)) return *family;
  throw UsageError{"unknown family \"" + std::string(name) +
                   "\" (the families are small, medium, large)"};
}

// Only a completion that runs before getTimeline returns is seen here; the context carries the
// family and false, passed through as given.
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

// Needs a non-empty timeline, which requestTimeline guarantees. Every entry is scanned without
// assuming they are sorted, and the last one in list order dated at or before now wins: for
// entries at 10:00, 10:05 and 10:10 and now at 10:07 it is 10:05; at 9:00 it is the first.
const HostEntry& currentEntry(const HostTimeline& timeline, const platform::foundation::Date& now) {
  const HostEntry* current = &timeline.entries.front();
  for (const auto& entry : timeline.entries) {
    if (entry.date <= now) current = &entry;
  }
  return *current;
}

std::optional<platform::foundation::Date> nextReloadDate(const HostTimeline& timeline,
                                                         const platform::foundation::Date& now) {
  if (timeline.policy.isAtEnd()) {
    // For example, a last entry sixty seconds past gives now plus 300 seconds; one fifteen minutes
    // ahead gives that entry's date.
    return std::max(timeline.entries.back().date, now.addingTimeInterval(300));
  }
  return timeline.policy.reloadDate();
}

platform::ui::WidgetLayout layOut(const HostEntry& entry, WidgetFamily family,
                                  platform::ui::ColorScheme scheme,
                                  const platform::ui::TextMeasurer& measurer) {
  // The family is put into the environment as well as used for the size, so content that reads the
  // family lays out to match the frame it is given.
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
  return layOut(currentEntry(timeline, platform::foundation::Clock::system().now()), family, scheme,
                measurer);
}

std::string imageFileName(const WidgetConfiguration& widget, WidgetFamily family,
                          std::string_view format) {
  // For kind "k", family medium and format "png" this gives "k-medium.png".
  return widget.kind() + "-" + std::string(platform::widgetkit::familyName(family)) + "." +
         std::string(format);
}

void makeDirectories(const std::string& path) {
  std::error_code error;
  // The error_code form does not throw and reports no error for a directory that already exists;
  // the is_directory check catches a path that exists as something else.
  std::filesystem::create_directories(path, error);
  if (error || !std::filesystem::is_directory(path)) {
    throw UsageError{"cannot create directory " + path + ": " + error.message()};
  }
}

void writeFile(const std::string& path, std::string_view bytes) {
  const std::filesystem::path target(path);
  const auto parent = target.parent_path();
  // A bare file name has no parent, so nothing is created and the temporary file goes in the
  // working directory.
  if (!parent.empty()) makeDirectories(parent.string());
  // Written beside its final name and renamed into place, so that a reader (a page, a desktop
  // picture, the next redraw's reader) sees the old image or the new one, never half of one.
  std::string hidden(".");
  hidden += target.filename().string();
  hidden += ".XXXXXX";
  // The temporary name is ".<name>.XXXXXX" in the same directory, so the rename stays on one file
  // system; mkostemp rewrites the six X's in place, hence the mutable string.
  std::string temporary = (parent / hidden).string();
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) throw UsageError{"cannot write " + path + ": " + std::strerror(errno)};
  // mkostemp creates the file readable by its owner only; 0644 gives the renamed image ordinary
  // permissions.
  bool written = ::fchmod(fd, 0644) == 0;
  for (std::size_t done = 0; written && done < bytes.size();) {
    const auto count = ::write(fd, bytes.data() + done, bytes.size() - done);
    // An interrupted write is retried; a zero count counts as failure so the loop cannot spin.
    if (count < 0 && errno == EINTR) continue;
    written = count > 0;
    if (written) done += static_cast<std::size_t>(count);
  }
  // errno is kept before close and unlink can overwrite it.
  const int error = written ? 0 : errno;
  if (::close(fd) != 0 && written) written = false;
  if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) {
    // A failed write reports its own errno; a failed close or rename reports the errno those calls
    // left.
    const int cause = error != 0 ? error : errno;
    ::unlink(temporary.c_str());
    throw UsageError{"cannot write " + path + ": " + std::strerror(cause)};
  }
}

}  // namespace host
