// The yardstick for the snapshot decoder: the document decoded the way most users of simdjson
// would write it. One parse into simdjson's tree, then every field looked up by its key and read
// with the tree's accessors, each checked by the document's rules (required and optional keys,
// null, whole integers, timestamps, UUIDs, URLs, kinds, repeated keys); records built through
// their public constructors. It answers only whether the document is accepted, with no path.
#include "baseline/straightforward_decoder.hpp"

#include <cmath>
#include <initializer_list>
#include <string_view>

#include "platform/foundation/date.hpp"

namespace baseline {

namespace {

using namespace tarnix;
using simdjson::dom::element;
using simdjson::dom::object;

// No known key may appear twice.
bool noRepeatedKeys(object o, std::initializer_list<std::string_view> keys) {
  for (std::string_view key : keys) {
    int count = 0;
    for (auto field : o) count += field.key == key ? 1 : 0;
    if (count > 1) return false;
  }
  return true;
}

// Whether the key has a value: it is there and not null. A required key must; an optional one
// without a value has none.
bool valueOf(object o, std::string_view key, element& out) {
  // Both a missing key and a null value come back false, so one test serves required keys (reject)
  // and optional ones (leave empty). A key that appears twice would make the lookup ambiguous,
  // which is why each object passes noRepeatedKeys first.
  return !o[key].get(out) && !out.is_null();
}

bool integer(element e, std::int64_t& out) {
  // An int64 is taken as is. Anything else goes through get_double and must be whole and within
  // [-2^63, 2^63): 3.0 or 3e0 give 3, while 3.5 is rejected. The upper bound is exclusive because
  // 2^63 itself does not fit, which keeps the cast below in range.
  if (e.is_int64()) return !e.get_int64().get(out);
  // A number written with a fraction or an exponent must still be a whole value in range.
  double d = 0;
  if (e.get_double().get(d) || std::trunc(d) != d || d < -9.2233720368547758e18 ||
      d >= 9.2233720368547758e18) {
    return false;
  }
  out = static_cast<std::int64_t>(d);
  return true;
}

// Only a JSON string is accepted. Numbers, booleans and other kinds are not turned into text.
bool text(element e, std::string_view& out) {
  return !e.get_string().get(out);
}

// The text must be a string that parseRFC3339 accepts; if either step fails, the field is
// rejected.
bool date(element e, Date& out) {
  std::string_view s;
  if (!text(e, s)) return false;
  auto parsed = platform::foundation::parseRFC3339(s);
  if (!parsed) return false;
  out = *parsed;
  return true;
}

// The same two steps as date, with UUID::parse as the reader.
bool uuid(element e, UUID& out) {
  std::string_view s;
  if (!text(e, s)) return false;
  auto parsed = UUID::parse(s);
  if (!parsed) return false;
  out = *parsed;
  return true;
}

// id, title, status and updatedAt are required. caption may be missing or null, but if it has a
// value that value must be a string. The first field that fails rejects the whole agent.
std::optional<TarnixWidgetAgentSummary> agent(element e) {
  object o;
  if (e.get_object().get(o) ||
      !noRepeatedKeys(o, {"id", "title", "status", "caption", "updatedAt"})) {
    return std::nullopt;
  }
  element v;
  UUID id;
  std::string_view title, status;
  Date updatedAt;
  if (!valueOf(o, "id", v) || !uuid(v, id)) return std::nullopt;
  if (!valueOf(o, "title", v) || !text(v, title)) return std::nullopt;
  if (!valueOf(o, "status", v) || !text(v, status)) return std::nullopt;
  std::optional<std::string_view> caption;
  if (valueOf(o, "caption", v)) {
    std::string_view s;
    if (!text(v, s)) return std::nullopt;
    caption = s;
  }
  if (!valueOf(o, "updatedAt", v) || !date(v, updatedAt)) return std::nullopt;
  return TarnixWidgetAgentSummary(id, title, status, caption, updatedAt);
}

std::optional<TarnixWidgetAttentionItem> item(element e) {
  object o;
  if (e.get_object().get(o) ||
      !noRepeatedKeys(o, {"id", "kind", "title", "detail", "createdAt", "deepLink"})) {
    return std::nullopt;
  }
  element v;
  UUID id;
  std::string_view kindText, title;
  Date createdAt;
  if (!valueOf(o, "id", v) || !uuid(v, id)) return std::nullopt;
  if (!valueOf(o, "kind", v) || !text(v, kindText)) return std::nullopt;
  // A kind text that kindFromRawValue does not know rejects the item, just as a missing kind does.
  auto kind = kindFromRawValue(kindText);
  if (!kind) return std::nullopt;
  if (!valueOf(o, "title", v) || !text(v, title)) return std::nullopt;
  std::optional<std::string_view> detail;
  if (valueOf(o, "detail", v)) {
    std::string_view s;
    if (!text(v, s)) return std::nullopt;
    detail = s;
  }
  if (!valueOf(o, "createdAt", v) || !date(v, createdAt)) return std::nullopt;
  std::optional<URL> deepLink;
  if (valueOf(o, "deepLink", v)) {
    std::string_view s;
    // An empty deepLink string is rejected before parsing. Any other text must be one that
    // URL::parse accepts.
    if (!text(v, s) || s.empty()) return std::nullopt;
    deepLink = URL::parse(s);
    if (!deepLink) return std::nullopt;
  }
  return TarnixWidgetAttentionItem(id, *kind, title, detail, createdAt, std::move(deepLink));
}

}  // namespace

std::optional<TarnixWidgetSnapshot> decode(simdjson::dom::parser& parser,
                                           const platform::foundation::Data& data) {
  element root;
  object o;
  // The false argument tells simdjson to read the bytes in place rather than copy them into a
  // padded buffer. Data's storage must therefore already meet simdjson's padding requirement. The
  // root must then be an object with no repeated top-level keys.
  if (parser.parse(data.bytes(), data.count(), false).get(root) || root.get_object().get(o) ||
      !noRepeatedKeys(o, {"schemaVersion", "generatedAt", "activeAgents", "todayStats",
                          "needsAttention", "latestMemorySummary", "privacy"})) {
    return std::nullopt;
  }
  element v;
  std::int64_t schemaVersion = 0;
  Date generatedAt;
  // Only the form of schemaVersion is checked (a whole integer); its value is not.
  if (!valueOf(o, "schemaVersion", v) || !integer(v, schemaVersion)) return std::nullopt;
  if (!valueOf(o, "generatedAt", v) || !date(v, generatedAt)) return std::nullopt;

  simdjson::dom::array list;
  std::vector<TarnixWidgetAgentSummary> agents;
  // activeAgents must be an array. One bad entry rejects the whole document, not just that entry.
  // list is reused for needsAttention.
  if (!valueOf(o, "activeAgents", v) || v.get_array().get(list)) return std::nullopt;
  for (element e : list) {
    auto a = agent(e);
    if (!a) return std::nullopt;
    agents.push_back(*std::move(a));
  }

  object stats;
  std::int64_t counters[5] = {};
  const char* counterKeys[5] = {"voiceInteractions", "agentTasksCreated", "agentCompletions",
                                "agentFailures", "logReviewComments"};
  // All five counters are required and must be whole integers. Their order in counterKeys matches
  // the arguments of TarnixWidgetTodayStats.
  if (!valueOf(o, "todayStats", v) || v.get_object().get(stats) ||
      !noRepeatedKeys(stats, {counterKeys[0], counterKeys[1], counterKeys[2], counterKeys[3],
                              counterKeys[4]})) {
    return std::nullopt;
  }
  for (int i = 0; i < 5; ++i) {
    if (!valueOf(stats, counterKeys[i], v) || !integer(v, counters[i])) return std::nullopt;
  }

  std::vector<TarnixWidgetAttentionItem> items;
  if (!valueOf(o, "needsAttention", v) || v.get_array().get(list)) return std::nullopt;
  for (element e : list) {
    auto i = item(e);
    if (!i) return std::nullopt;
    items.push_back(*std::move(i));
  }

  std::optional<std::string_view> summary;
  if (valueOf(o, "latestMemorySummary", v)) {
    std::string_view s;
    if (!text(v, s)) return std::nullopt;
    summary = s;
  }

  object privacy;
  bool switches[4] = {};
  const char* switchKeys[4] = {"widgetsEnabled", "includesAgentTaskNames", "includesMemorySnippets",
                               "includesFocusedAppContext"};
  // The four privacy switches are all required. get_bool accepts only true or false, so 0, 1 or a
  // string is rejected.
  if (!valueOf(o, "privacy", v) || v.get_object().get(privacy) ||
      !noRepeatedKeys(privacy, {switchKeys[0], switchKeys[1], switchKeys[2], switchKeys[3]})) {
    return std::nullopt;
  }
  for (int i = 0; i < 4; ++i) {
    if (!valueOf(privacy, switchKeys[i], v) || v.get_bool().get(switches[i])) {
      return std::nullopt;
    }
  }

  return TarnixWidgetSnapshot(
      schemaVersion, generatedAt, std::move(agents),
      TarnixWidgetTodayStats(counters[0], counters[1], counters[2], counters[3], counters[4]),
      std::move(items), summary,
      TarnixWidgetPrivacySettings(switches[0], switches[1], switches[2], switches[3]));
}

}  // namespace baseline
