// The document watch read in the main loop, its changes coalesced.
#include "host/desktop/document_changes.hpp"

#include <glib-unix.h>
#include <glib.h>

namespace host::desktop {

// With no descriptor there is no source, so no change is ever reported.
DocumentChanges::DocumentChanges(const std::string& documentPath) : watch_(documentPath) {
  if (watch_.fd() < 0) return;
  source_ = g_unix_fd_add(
      watch_.fd(), G_IO_IN,
      [](int, GIOCondition, gpointer self) -> gboolean {
        auto* changes = static_cast<DocumentChanges*>(self);
        if (changes->watch_.readEvents()) changes->noteChange();
        return G_SOURCE_CONTINUE;
      },
      this);
}

DocumentChanges::~DocumentChanges() {
  if (coalescing_ != 0) g_source_remove(coalescing_);
  if (source_ != 0) g_source_remove(source_);
}

void DocumentChanges::connect(std::function<void()> changed) {
  changed_ = std::move(changed);
  // Changes seen before a callback came run it once now, however many there were.
  if (unheard_) {
    unheard_ = false;
    noteChange();
  }
}

void DocumentChanges::noteChange() {
  if (!changed_) {
    // Kept for `connect`, since there is nothing to run yet.
    unheard_ = true;
    return;
  }
  if (coalescing_ != 0) {
    changedSince_ = true;
    return;
  }
  // The timer starts before `changed_` runs, so a change noted meanwhile only sets
  // `changedSince_`.
  coalescing_ = g_timeout_add(
      coalescingMilliseconds,
      [](gpointer self) -> gboolean {
        static_cast<DocumentChanges*>(self)->coalescingEnded();
        return G_SOURCE_REMOVE;
      },
      this);
  changed_();
}

void DocumentChanges::coalescingEnded() {
  // Cleared first so that `noteChange` opens a fresh window: a burst gives one run at its start
  // and one after its end.
  coalescing_ = 0;
  if (!changedSince_) return;
  changedSince_ = false;
  noteChange();
}

}  // namespace host::desktop
