// Watches the group container for finished writes of the snapshot document, without polling:
// an inotify descriptor in the main loop, the nearest existing ancestor watched while the
// container does not exist yet.
#pragma once

#include <functional>
#include <string>

namespace host::desktop {

class DocumentWatch {
 public:
  /// `changed` runs at once on the first change, then at most once more per 50 ms while changes
  /// keep coming, so a burst is taken as one reload at its start and one after its end.
  DocumentWatch(std::string documentPath, std::function<void()> changed);
  ~DocumentWatch();
  DocumentWatch(const DocumentWatch&) = delete;
  DocumentWatch& operator=(const DocumentWatch&) = delete;

  static constexpr unsigned coalescingMilliseconds = 50;

 private:
  void arm();
  void readEvents();
  void noteChange();
  void coalescingEnded();

  std::string directory_;  ///< the container
  std::string name_;       ///< the document's file name
  std::function<void()> changed_;
  int fd_ = -1;
  int watch_ = -1;           ///< on the container, or on the nearest ancestor that exists
  std::string awaitedName_;  ///< in an ancestor: the next path component toward the container
  unsigned source_ = 0;
  unsigned coalescing_ = 0;
  bool changedSince_ = false;
};

}  // namespace host::desktop
