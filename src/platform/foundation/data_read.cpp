// The whole-file read: one open, the file's status, and one read into a padded buffer of the
// size taken. Only regular files of at most `kMaximumDocumentSize` bytes are read.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

#include "platform/foundation/data.hpp"
#include "platform/foundation/data_read.hpp"

namespace platform::foundation {
namespace {

using ReadResult = Result<Data, Data::ReadError>;

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

Failure<Data::ReadError> readError(std::string path, std::string reason) {
  return fail(Data::ReadError{std::move(path), std::move(reason)});
}

/// The system's words for `code`; safe from several threads, unlike `strerror`.
std::string systemReason(int code) {
  return std::generic_category().message(code);
}

std::string tooLarge() {
  return "larger than the " + std::to_string(kMaximumDocumentSize) + " bytes a read may take";
}

/// Reads until `count` bytes are in or the file ends; answers the number read, or -1 (errno).
ssize_t readFully(int fd, std::uint8_t* into, std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    ssize_t got = ::read(fd, into + done, count - done);
    if (got < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return static_cast<ssize_t>(done);
}

/// The rest of a file that grew after its size was taken: `head` so far, then whatever follows,
/// up to one byte past the limit so that a file beyond it is told apart.
ReadResult readGrowing(int fd, const std::string& path, const Data& head) {
  std::string bytes(head.view());
  while (bytes.size() <= kMaximumDocumentSize) {
    std::size_t have = bytes.size();
    std::size_t want = std::min(std::max<std::size_t>(have, 4096), kMaximumDocumentSize + 1 - have);
    bytes.resize(have + want);
    ssize_t got = readFully(fd, reinterpret_cast<std::uint8_t*>(bytes.data()) + have, want);
    if (got < 0) return readError(path, systemReason(errno));
    bytes.resize(have + static_cast<std::size_t>(got));
    if (static_cast<std::size_t>(got) < want) break;
  }
  if (bytes.size() > kMaximumDocumentSize) return readError(path, tooLarge());
  return Data(bytes);
}

}  // namespace

Result<Data, Data::ReadError> Data::contentsOf(const URL& url, ReadingOptions) {
  if (!url.isFileURL()) return readError(url.absoluteString(), "not a file URL");
  std::optional<std::string> path = url.path();
  if (!path || path->empty()) return readError(url.absoluteString(), "no file path");
  // A decoded %00 would cut the path short at the system call and name another file.
  if (path->find('\0') != std::string::npos) return readError(*path, "path holds a NUL byte");

  // Without O_NONBLOCK, opening a FIFO that no one writes to would never return.
  FileDescriptor file(::open(path->c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (file.get() < 0) return readError(*path, systemReason(errno));

  // The file's status comes before any read: a FIFO, socket or device is never read, so a
  // writer's document in a FIFO is neither taken nor drained.
  struct stat status {};
  if (::fstat(file.get(), &status) != 0) return readError(*path, systemReason(errno));
  if (!S_ISREG(status.st_mode)) return readError(*path, "not a regular file");
  if (status.st_size < 0 || static_cast<std::uintmax_t>(status.st_size) > kMaximumDocumentSize) {
    return readError(*path, tooLarge());
  }

  // One read of one byte more than the size taken: a read that stops short of it found the end
  // (the whole document, in the common case), one that gives that byte shows the file grew since
  // (or reports no size, as the kernel's own files do) and goes on to its end.
  const auto size = static_cast<std::size_t>(status.st_size);
  Data data = Data::forOverwrite(size + 1);
  ssize_t got;
  do {
    got = ::read(file.get(), data.mutableBytes(), size + 1);
  } while (got < 0 && errno == EINTR);
  if (got < 0) return readError(*path, systemReason(errno));
  auto done = static_cast<std::size_t>(got);
  if (done > 0 && done < size) {
    // A short read before the size taken: the rest, until the end of the file.
    const ssize_t rest = readFully(file.get(), data.mutableBytes() + done, size + 1 - done);
    if (rest < 0) return readError(*path, systemReason(errno));
    done += static_cast<std::size_t>(rest);
  }
  data.truncate(done);
  if (done <= size) return data;
  return readGrowing(file.get(), *path, data);
}

}  // namespace platform::foundation
