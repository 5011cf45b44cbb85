// The archived form of an entry, for the host's records.
#include "store/widget_entry.hpp"

#include "model/snapshot_codec.hpp"

namespace tarnix {

std::string timelineEntryArchive(const TarnixWidgetEntry& entry) {
  return "\"snapshot\":" + encode(entry.snapshot());
}

}  // namespace tarnix
