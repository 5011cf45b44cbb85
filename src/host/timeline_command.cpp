// `timeline`: asks a widget's provider for a placeholder, a snapshot or a timeline, as the
// host would, and prints what it answers.
#include <ostream>

#include "host/commands.hpp"
#include "platform/foundation/date.hpp"

namespace host {

using platform::widgetkit::HostEntry;
using platform::widgetkit::HostTimeline;

namespace {

std::string entryJSON(const HostEntry& entry) {
  // The archive is spliced in after a comma inside this object, so it must supply complete members
  // without braces of their own; when it is missing or empty, only the date is printed.
  std::string json = "{\"date\":\"" + platform::foundation::formatRFC3339(entry.date, 3) + "\"";
  const std::string archive = entry.archive ? entry.archive() : std::string();
  if (!archive.empty()) json += "," + archive;
  return json + "}";
}

}  // namespace

int runTimeline(const Catalogue& catalogue, const TimelineOptions& options, std::ostream& out) {
  // With no kind given, the catalogue's first widget is used, and each request is asked for the
  // widget's first family only.
  const auto& widget = options.kind ? catalogue.widget(*options.kind) : catalogue.widgets().front();
  const auto family = widget.families().front();
  const platform::widgetkit::TimelineProviderContext context{family, false};

  std::vector<HostEntry> entries;
  std::optional<platform::foundation::Date> reloadAfter;
  // Only what a completion has delivered by the time getSnapshot or getTimeline returns is
  // printed; if the completion is never called, the entry list comes out empty.
  switch (options.request) {
    case Request::placeholder:
      entries.push_back(widget.placeholder(context));
      break;
    case Request::snapshot:
      widget.getSnapshot(context, [&](HostEntry entry) { entries.push_back(std::move(entry)); });
      break;
    case Request::timeline:
      widget.getTimeline(context, [&](HostTimeline timeline) {
        // A timeline replaces the whole list, and reloadAfter is set only when the timeline's
        // policy names a date.
        entries = std::move(timeline.entries);
        reloadAfter = timeline.policy.reloadDate();
      });
      break;
  }

  std::string json = "{\"entries\":[";
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (i > 0) json += ",";
    json += entryJSON(entries[i]);
  }
  json += "]";
  // With no reload date, the "reloadAfter" member is left out rather than written as null.
  if (reloadAfter)
    json += ",\"reloadAfter\":\"" + platform::foundation::formatRFC3339(*reloadAfter, 3) + "\"";
  out << json << "}\n";
  return 0;
}

}  // namespace host
