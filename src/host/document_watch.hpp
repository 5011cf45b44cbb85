// Watches the group container for finished writes of the snapshot document through inotify,
// without polling: while the container does not exist, the nearest directory above it that does
// is watched for the next one toward it. Both hosts hold one and wait on its descriptor in their
// own loops (`poll` in `watch`, the main loop on the desktop).
#pragma once

#include <string>
#include <string_view>

namespace host {

/// What a batch of inotify events says of the document: whether it may have changed, and
/// whether the watch must be set up anew.
struct DocumentEvents {
  bool changed = false;
  bool rewatch = false;
};

/// Reads the kernel's events for the watch `watch`. With `inAncestor` false the container is
/// watched and `name` is the document's; with it true an ancestor is, and `name` is the next
/// directory toward the container. Events of any other watch (an earlier one's last words) say
/// nothing; an overflowed queue says the document may have changed.
DocumentEvents readDocumentEvents(std::string_view events, int watch, std::string_view name,
                                  bool inAncestor);

class DocumentWatch {
 public:
  /// Watches for the document at `documentPath` (an absolute path); an empty path is never
  /// reported as changed.
  explicit DocumentWatch(const std::string& documentPath);
  ~DocumentWatch();
  DocumentWatch(const DocumentWatch&) = delete;
  DocumentWatch& operator=(const DocumentWatch&) = delete;

  /// The inotify descriptor, readable while events are pending; -1 if none could be made.
  int fd() const { return fd_; }
  /// Reads every pending event and follows the container as it appears or goes away. True when
  /// the document may have changed: written and closed, renamed into place or away, deleted,
  /// its or the container's permissions changed, the container appearing, going away or (a
  /// link) pointed elsewhere, or events lost.
  bool readEvents();

 private:
  void arm();

  std::string directory_;  ///< the container
  std::string name_;       ///< the document's file name
  int fd_ = -1;
  int watch_ = -1;             ///< on the container, or on the nearest ancestor that exists
  std::string awaitedName_;    ///< in an ancestor: the next path component toward the container
  std::string containerName_;  ///< the container's own name in its parent
  int parentWatch_ = -1;       ///< on the container's parent, while the container is watched
};

}  // namespace host
