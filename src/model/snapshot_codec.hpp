// The snapshot document's JSON form: the strict reader the widgets use, and the writer's side.
#pragma once

#include <cstddef>
#include <memory>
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

/// The strict reader, with the scratch space it parses in. Whoever reads many documents keeps
/// one and hands it on; between calls it keeps scratch only for documents up to
/// `kKeptCapacity` bytes, which stays within 1 MiB, and gives back anything larger.
class SnapshotDecoder {
 public:
  /// Documents up to this size leave their scratch space for the next call.
  static constexpr std::size_t kKeptCapacity = std::size_t{128} * 1024;

  SnapshotDecoder();
  ~SnapshotDecoder();
  SnapshotDecoder(const SnapshotDecoder&) = delete;
  SnapshotDecoder& operator=(const SnapshotDecoder&) = delete;

  /// Decodes a whole document; the first error rejects it, and nothing partial is returned.
  /// The bytes are read in place: `Data` keeps the padding the parser reads ahead into.
  DecodeResult decode(const platform::foundation::Data& data);
  DecodeResult decode(std::string_view bytes);

  /// The size of document that the scratch space kept since the last call serves: 0 when none
  /// is kept, never more than `kKeptCapacity`.
  std::size_t keptCapacity() const;

 private:
  struct Scratch;
  std::unique_ptr<Scratch> scratch_;
};

/// Decodes a whole document with a decoder of its own, which is gone when it returns.
DecodeResult decodeSnapshot(std::string_view bytes);
DecodeResult decodeSnapshot(const platform::foundation::Data& data);

/// The writer's side: compact JSON, keys in field order, optionals without a value left out,
/// timestamps in UTC with `Z` and whole seconds, UUIDs in upper case, URLs as their text.
std::string encode(const TarnixWidgetSnapshot& snapshot);
std::string encode(const TarnixWidgetAgentSummary& agent);
std::string encode(const TarnixWidgetTodayStats& stats);
std::string encode(const TarnixWidgetAttentionItem& item);
std::string encode(const TarnixWidgetPrivacySettings& privacy);

}  // namespace tarnix
