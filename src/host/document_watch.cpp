// The document watch: one inotify descriptor, one watch at a time.
#include "host/document_watch.hpp"

#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

namespace host {

namespace {

// What finishes a write of the document: closing it after writing, renaming it into place
// (or away), deleting it and making a link of that name; its permissions or the container's
// changing (a document that could not be read may now be); and the container itself going away.
constexpr std::uint32_t kContainerMask = IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE |
                                         IN_CREATE | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF |
                                         IN_ONLYDIR;
// In an ancestor: the next directory toward the container appearing, or becoming one that can
// be watched (its permissions changed).
constexpr std::uint32_t kAncestorMask =
    IN_CREATE | IN_MOVED_TO | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
// In the container's parent, while the container is watched: the container replaced under its
// name. A container that is a symbolic link is watched through it, so only its parent sees the
// link pointed elsewhere.
constexpr std::uint32_t kParentMask =
    IN_CREATE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE | IN_ONLYDIR;

}  // namespace

DocumentEvents readDocumentEvents(std::string_view events, int watch, std::string_view name,
                                  bool inAncestor) {
  DocumentEvents answer;
  for (std::size_t at = 0; at + sizeof(inotify_event) <= events.size();) {
    inotify_event event;
    std::memcpy(&event, events.data() + at, sizeof event);
    const std::size_t nameStart = at + sizeof event;
    std::string_view eventName =
        events.substr(nameStart, std::min<std::size_t>(event.len, events.size() - nameStart));
    // The kernel pads a name with zeros to the event's length.
    eventName = eventName.substr(0, eventName.find('\0'));
    at = nameStart + event.len;
    if (event.mask & IN_Q_OVERFLOW) {
      // Events were dropped, the document's among them perhaps: take it as changed rather than
      // leave the widgets stale until their reload date.
      answer.changed = true;
      answer.rewatch = true;
    } else if (event.wd != watch) {
      continue;
    } else if (event.mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF)) {
      answer.changed = true;
      answer.rewatch = true;
    } else if (eventName.empty() && !inAncestor && (event.mask & IN_ATTRIB)) {
      // The container's own permissions: what it holds may be readable now, or no longer.
      answer.changed = true;
    } else if (!eventName.empty() && eventName == name) {
      answer.changed = true;
      answer.rewatch = answer.rewatch || inAncestor;
    }
  }
  return answer;
}

DocumentWatch::DocumentWatch(const std::string& documentPath) {
  fd_ = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (fd_ < 0 || documentPath.empty()) return;
  const auto path = std::filesystem::path(documentPath).lexically_normal();
  directory_ = path.parent_path().string();
  name_ = path.filename().string();
  containerName_ = path.parent_path().filename().string();
  arm();
}

DocumentWatch::~DocumentWatch() {
  if (fd_ >= 0) ::close(fd_);
}

// Watches the container, or else the nearest directory above it that exists, for the next
// component of the path to appear.
void DocumentWatch::arm() {
  if (watch_ >= 0) ::inotify_rm_watch(fd_, watch_);
  if (parentWatch_ >= 0 && parentWatch_ != watch_) ::inotify_rm_watch(fd_, parentWatch_);
  watch_ = -1;
  parentWatch_ = -1;
  std::filesystem::path directory(directory_);
  std::string awaited;
  for (;;) {
    const bool container = awaited.empty();
    watch_ =
        ::inotify_add_watch(fd_, directory.c_str(), container ? kContainerMask : kAncestorMask);
    if (watch_ >= 0 || !directory.has_parent_path() || directory == directory.parent_path()) {
      break;
    }
    awaited = directory.filename().string();
    directory = directory.parent_path();
  }
  awaitedName_ = awaited;
  if (watch_ >= 0 && awaited.empty()) {
    const std::filesystem::path container(directory_);
    if (container.has_parent_path() && container != container.parent_path()) {
      parentWatch_ = ::inotify_add_watch(fd_, container.parent_path().c_str(), kParentMask);
    }
  }
}

bool DocumentWatch::readEvents() {
  DocumentEvents all;
  alignas(inotify_event) char buffer[16384];
  for (;;) {
    const auto count = ::read(fd_, buffer, sizeof buffer);
    if (count <= 0) break;
    const bool inAncestor = !awaitedName_.empty();
    const std::string_view events(buffer, static_cast<std::size_t>(count));
    const DocumentEvents own =
        readDocumentEvents(events, watch_, inAncestor ? awaitedName_ : name_, inAncestor);
    // The parent's events for the container's name read as an ancestor's for the next directory.
    const DocumentEvents parent =
        parentWatch_ >= 0 ? readDocumentEvents(events, parentWatch_, containerName_, true)
                          : DocumentEvents{};
    all.changed = all.changed || own.changed || parent.changed;
    all.rewatch = all.rewatch || own.rewatch || parent.rewatch;
  }
  if (all.rewatch && !directory_.empty()) arm();
  return all.changed;
}

}  // namespace host
