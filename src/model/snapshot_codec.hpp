// The snapshot document's JSON form: the strict reader the widgets use, and the writer's side.
#pragma once

#include <string>
#include <string_view>

#include "model/snapshot.hpp"
#include "platform/foundation/data.hpp"
#include "platform/foundation/result.hpp"

namespace tarnix {

/// Why a document was rejected: where (a JSON path such as `$.needsAttention[2].kind`) and why.
struct DecodeError {
  std::string path;
  std::string reason;
  /// `path: reason`, the form `check` prints.
  std::string description() const { return path + ": " + reason; }
  friend bool operator==(const DecodeError&, const DecodeError&) = default;
};

using DecodeResult = platform::foundation::Result<TarnixWidgetSnapshot, DecodeError>;

/// Decodes a whole document; the first error rejects it, and nothing partial is returned.
DecodeResult decodeSnapshot(std::string_view bytes);
/// The same, reading in place from a buffer that keeps its padding (no copy).
DecodeResult decodeSnapshot(const platform::foundation::Data& data);

namespace detail {
/// The strict reader alone, without the quicker walk over simdjson's tree that serves documents
/// which follow every rule: `decodeSnapshot` must give exactly what this gives. For tests and
/// fuzzing.
DecodeResult decodeSnapshotExactly(const platform::foundation::Data& data);
}  // namespace detail

/// The writer's side: compact JSON, keys in field order, optionals without a value left out,
/// timestamps in UTC with `Z` and whole seconds, UUIDs in upper case, URLs as their text.
std::string encode(const TarnixWidgetSnapshot& snapshot);
std::string encode(const TarnixWidgetAgentSummary& agent);
std::string encode(const TarnixWidgetTodayStats& stats);
std::string encode(const TarnixWidgetAttentionItem& item);
std::string encode(const TarnixWidgetPrivacySettings& privacy);

}  // namespace tarnix
