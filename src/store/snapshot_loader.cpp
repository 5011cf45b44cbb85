// The loader's steps: container, document URL, one whole-file read, one decode; any failure on
// the way gives the empty snapshot and the error is dropped.
#include "store/snapshot_loader.hpp"

#include "model/snapshot_codec.hpp"
#include "platform/foundation/data.hpp"

#ifndef TARNIX_APP_GROUP_ID
#error "TARNIX_APP_GROUP_ID names the shared container; the build sets it"
#endif

namespace tarnix {

using platform::foundation::Data;
using platform::foundation::FileManager;

std::string_view appGroupIdentifier() {
  return TARNIX_APP_GROUP_ID;
}

std::optional<URL> TarnixWidgetSnapshotLoader::documentURL(const FileManager& fileManager) {
  std::optional<URL> container =
      fileManager.containerURLForSecurityApplicationGroupIdentifier(appGroupIdentifier());
  if (!container) return std::nullopt;
  return container->appendingPathComponent(documentFileName, /*isDirectory=*/false);
}

TarnixWidgetSnapshot TarnixWidgetSnapshotLoader::load(const FileManager& fileManager) {
  std::optional<URL> url = documentURL(fileManager);
  if (!url) return TarnixWidgetSnapshot::empty();
  auto bytes = Data::contentsOf(*url);
  if (!bytes) return TarnixWidgetSnapshot::empty();
  DecodeResult decoded = decodeSnapshot(*bytes);
  if (!decoded) return TarnixWidgetSnapshot::empty();
  return std::move(decoded).value();
}

}  // namespace tarnix
