// Arbitrary bytes never crash the snapshot reader; a rejection names a JSON path; what it
// accepts is valid JSON, and it goes round: decoded, encoded and decoded again, it is the same
// snapshot (instants cut to whole seconds, as the writer writes them) and encodes the same.
#include <simdjson.h>

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "model/snapshot_codec.hpp"

namespace {

using namespace tarnix;

Date wholeSeconds(const Date& date) {
  return *Date::fromSecondsSince1970(date.secondsSince1970(), 0);
}

TarnixWidgetSnapshot withWholeSeconds(const TarnixWidgetSnapshot& s) {
  std::vector<TarnixWidgetAgentSummary> agents;
  for (const auto& a : s.activeAgents()) {
    agents.emplace_back(a.id(), a.title(), a.status(), a.caption(), wholeSeconds(a.updatedAt()));
  }
  std::vector<TarnixWidgetAttentionItem> items;
  for (const auto& i : s.needsAttention()) {
    items.emplace_back(i.id(), i.kind(), i.title(), i.detail(), wholeSeconds(i.createdAt()),
                       i.deepLink());
  }
  return TarnixWidgetSnapshot(s.schemaVersion(), wholeSeconds(s.generatedAt()), std::move(agents),
                              s.todayStats(), std::move(items), s.latestMemorySummary(),
                              s.privacy());
}

void check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(bytes), size);
  const platform::foundation::Data data(text);
  const DecodeResult result = decodeSnapshot(data);
  if (!result) {
    check(!result.error().path.empty() && result.error().path[0] == '$');
    return 0;
  }

  // An accepted document is JSON by simdjson's own full parse too, unless it holds a number
  // beyond what a double can (valid JSON, refused by that parser).
  simdjson::dom::parser parser;
  const auto view = text.substr(text.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0);
  const auto tree = parser.parse(view.data(), view.size(), true);
  check(!tree.error() || tree.error() == simdjson::NUMBER_ERROR);

  const std::string encoded = encode(*result);
  const DecodeResult again = decodeSnapshot(encoded);
  check(again.hasValue());
  check(*again == withWholeSeconds(*result));
  check(encode(*again) == encoded);
  return 0;
}
