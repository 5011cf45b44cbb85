// Finds the snapshot document in the application group's shared container and reads it. The
// loader always answers with a snapshot: the empty one whenever the document cannot be used.
#pragma once

#include <optional>
#include <string_view>

#include "model/snapshot.hpp"
#include "platform/foundation/file_manager.hpp"
#include "platform/foundation/url.hpp"

namespace tarnix {

/// The application-group identifier shared with the host application, fixed for the build: it
/// names the container that holds the document.
std::string_view appGroupIdentifier();

class TarnixWidgetSnapshotLoader {
 public:
  /// The document's name inside the group's container.
  static constexpr std::string_view documentFileName = "widget-snapshot.json";

  /// Where the document lies: the group's container with `documentFileName` appended, or none
  /// when the file manager answers no container.
  static std::optional<platform::foundation::URL> documentURL(
      const platform::foundation::FileManager& fileManager);

  /// The document as it is now, read and decoded anew; the empty snapshot when there is no
  /// container, the file cannot be read, or its bytes are not a valid document. Never throws
  /// and reports nothing; safe from several threads at once.
  static TarnixWidgetSnapshot load(const platform::foundation::FileManager& fileManager);
};

}  // namespace tarnix
