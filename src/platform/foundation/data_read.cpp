// The whole-file read: one open and, for a file of less than `kFirstRead` bytes, one read into a
// padded buffer; the file's status is asked for only when that read does not settle it. Only
// regular files of at most `kMaximumDocumentSize` bytes are read.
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

// What the first read asks for. A document is far smaller, so that read gets all of it and ends
// short of the buffer; every system call is a large part of the cost of a load.
constexpr std::size_t kFirstRead = std::size_t{64} * 1024;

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

  // A read that ends short of the buffer found the end of the file: that is the whole document,
  // read without asking for the file's status. A FIFO or device that gives a few bytes and stops
  // is read as what it gave; one that gives nothing, fails, or fills the buffer is told apart
  // by its status below, as is a larger file.
  Data head = Data::forOverwrite(kFirstRead);
  ssize_t got;
  do {
    got = ::read(file.get(), head.mutableBytes(), kFirstRead);
  } while (got < 0 && errno == EINTR);
  if (got > 0 && static_cast<std::size_t>(got) < kFirstRead) {
    head.truncate(static_cast<std::size_t>(got));
    return head;
  }
  const int readErrno = errno;

  struct stat status {};
  if (::fstat(file.get(), &status) != 0) return readError(*path, systemReason(errno));
  if (!S_ISREG(status.st_mode)) return readError(*path, "not a regular file");
  if (got < 0) return readError(*path, systemReason(readErrno));
  if (status.st_size < 0 || static_cast<std::uintmax_t>(status.st_size) > kMaximumDocumentSize) {
    return readError(*path, tooLarge());
  }
  if (got == 0) {
    head.truncate(0);
    return head;
  }

  // The first read filled its buffer: the rest goes into a buffer of the size taken, one byte
  // more. A read that gives that byte shows the file grew since; one that stops at the size
  // taken found the end; a shorter one goes on until the end (the file shrank) or the size is in.
  const auto size = std::max(static_cast<std::size_t>(status.st_size), kFirstRead);
  Data data = Data::forOverwrite(size + 1);
  std::memcpy(data.mutableBytes(), head.bytes(), kFirstRead);
  const ssize_t rest =
      readFully(file.get(), data.mutableBytes() + kFirstRead, size + 1 - kFirstRead);
  if (rest < 0) return readError(*path, systemReason(errno));
  const std::size_t done = kFirstRead + static_cast<std::size_t>(rest);
  data.truncate(done);
  if (done <= size) return data;
  return readGrowing(file.get(), *path, data);
}

}  // namespace platform::foundation
