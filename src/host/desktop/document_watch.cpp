// The document watch: inotify on the container directory, read in the main loop.
#include "host/desktop/document_watch.hpp"

#include <glib-unix.h>
#include <glib.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <filesystem>

namespace host::desktop {

namespace {

// What finishes a write of the document: closing it after writing, renaming it into place
// (or away) and deleting it; and the container itself going away.
constexpr std::uint32_t containerMask = IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE |
                                        IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
// In an ancestor: the next directory toward the container appearing.
constexpr std::uint32_t ancestorMask =
    IN_CREATE | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

}  // namespace

DocumentWatch::DocumentWatch(std::string documentPath, std::function<void()> changed)
    : changed_(std::move(changed)) {
  const auto path = std::filesystem::path(documentPath).lexically_normal();
  directory_ = path.parent_path().string();
  name_ = path.filename().string();
  fd_ = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (fd_ < 0) return;
  source_ = g_unix_fd_add(
      fd_, G_IO_IN,
      [](int, GIOCondition, gpointer self) -> gboolean {
        static_cast<DocumentWatch*>(self)->readEvents();
        return G_SOURCE_CONTINUE;
      },
      this);
  arm();
}

DocumentWatch::~DocumentWatch() {
  if (coalescing_ != 0) g_source_remove(coalescing_);
  if (source_ != 0) g_source_remove(source_);
  if (fd_ >= 0) ::close(fd_);
}

// Watches the container, or else the nearest directory above it that exists, for the next
// component of the path to appear.
void DocumentWatch::arm() {
  if (watch_ >= 0) inotify_rm_watch(fd_, watch_);
  watch_ = -1;
  std::filesystem::path directory(directory_);
  std::string awaited;
  for (;;) {
    const bool container = awaited.empty();
    watch_ = inotify_add_watch(fd_, directory.c_str(), container ? containerMask : ancestorMask);
    if (watch_ >= 0 || !directory.has_parent_path() || directory == directory.parent_path()) {
      break;
    }
    awaited = directory.filename().string();
    directory = directory.parent_path();
  }
  awaitedName_ = awaited;
}

void DocumentWatch::readEvents() {
  bool changed = false;
  bool rearm = false;
  alignas(inotify_event) char buffer[8192];
  for (;;) {
    const auto count = ::read(fd_, buffer, sizeof buffer);
    if (count <= 0) break;
    for (char* at = buffer; at < buffer + count;) {
      const auto* event = reinterpret_cast<const inotify_event*>(at);
      at += sizeof(inotify_event) + event->len;
      if (event->mask & IN_Q_OVERFLOW) {
        // Events were lost: one of them may have been the document's.
        changed = true;
        rearm = true;
      } else if (event->mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF)) {
        if (event->wd == watch_) {
          changed = true;
          rearm = true;
        }
      } else if (event->wd == watch_ && event->len > 0) {
        const std::string_view name(event->name);
        if (awaitedName_.empty() ? name == name_ : name == awaitedName_) {
          changed = true;
          rearm = rearm || !awaitedName_.empty();
        }
      }
    }
  }
  if (rearm) arm();
  if (changed) noteChange();
}

void DocumentWatch::noteChange() {
  if (coalescing_ != 0) {
    changedSince_ = true;
    return;
  }
  coalescing_ = g_timeout_add(
      coalescingMilliseconds,
      [](gpointer self) -> gboolean {
        static_cast<DocumentWatch*>(self)->coalescingEnded();
        return G_SOURCE_REMOVE;
      },
      this);
  changed_();
}

void DocumentWatch::coalescingEnded() {
  coalescing_ = 0;
  if (!changedSince_) return;
  changedSince_ = false;
  noteChange();
}

}  // namespace host::desktop
