// The document watch in the main loop: its descriptor as a GLib source, and a burst of changes
// taken as one reload at its start and one after its end.
#pragma once

#include <functional>
#include <string>

#include "host/document_watch.hpp"

namespace host::desktop {

class DocumentChanges {
 public:
  /// Watching starts now, before anyone reads the document; what to run comes with `connect`:
  /// at once on the first change, then at most once more per 50 ms while changes keep coming.
  explicit DocumentChanges(const std::string& documentPath);
  ~DocumentChanges();
  DocumentChanges(const DocumentChanges&) = delete;
  DocumentChanges& operator=(const DocumentChanges&) = delete;

  /// From now on a change runs `changed`; a change seen before runs it at once.
  void connect(std::function<void()> changed);

  static constexpr unsigned coalescingMilliseconds = 50;

 private:
  void noteChange();
  void coalescingEnded();

  DocumentWatch watch_;
  std::function<void()> changed_;
  unsigned source_ = 0;
  unsigned coalescing_ = 0;
  bool changedSince_ = false;
  bool unheard_ = false;  ///< a change seen before anything was connected
};

}  // namespace host::desktop
