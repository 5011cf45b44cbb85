// The session's one host: a GApplication on the session bus, else a lock and a socket.
#include "host/desktop/instance.hpp"

#include <fcntl.h>
#include <gio/gio.h>
#include <glib-unix.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string_view>

namespace host::desktop {

namespace {

constexpr const char* applicationId = "org.tarnix.WidgetsDesktop";
constexpr const char* programName = "tarnix-widgets-desktop";

void print(int fd, std::string_view text) {
  while (!text.empty()) {
    const auto count = ::write(fd, text.data(), text.size());
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(count));
  }
}

// On the session bus: the name is the claim, GApplication hands the command line over and
// prints the answer on the second process's own output.
class BusInstance final : public HostInstance {
 public:
  explicit BusInstance(GApplication* application) : application_(application) {}
  ~BusInstance() override {
    // A `--quit` answer is queued on the bus as this host ends: it goes out before the name.
    if (g_application_get_is_registered(application_)) {
      if (GDBusConnection* bus = g_application_get_dbus_connection(application_)) {
        g_dbus_connection_flush_sync(bus, nullptr, nullptr);
      }
    }
    if (handler_ != 0) g_signal_handler_disconnect(application_, handler_);
    g_object_unref(application_);
  }

  bool running() const override { return g_application_get_is_remote(application_); }

  int forward(const std::vector<std::string>& arguments) override {
    std::vector<char*> argv{const_cast<char*>(programName)};
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    return g_application_run(application_, static_cast<int>(argv.size() - 1), argv.data());
  }

  void serve(Serve serve) override {
    serve_ = std::move(serve);
    handler_ = g_signal_connect(
        application_, "command-line",
        G_CALLBACK(+[](GApplication*, GApplicationCommandLine* line, gpointer self) -> int {
          int count = 0;
          gchar** argv = g_application_command_line_get_arguments(line, &count);
          std::vector<std::string> arguments;
          for (int i = 1; i < count; ++i) arguments.emplace_back(argv[i]);
          g_strfreev(argv);
          const Answer answer = static_cast<BusInstance*>(self)->serve_(arguments);
          if (!answer.out.empty()) g_application_command_line_print(line, "%s", answer.out.c_str());
          if (!answer.err.empty()) {
            g_application_command_line_printerr(line, "%s", answer.err.c_str());
          }
          return answer.status;
        }),
        this);
  }

 private:
  GApplication* application_;
  Serve serve_;
  gulong handler_ = 0;
};

// Without a bus: whoever holds the lock is the host. The kernel lets go of a lock when its
// holder dies, so a host that crashed leaves nothing that stops the next; the socket it left
// is made anew by the next holder.
//
// A command line goes over the socket as its arguments, each ended by a zero byte, then the end
// of the writing side; the answer comes back as the status, the output and the error output,
// each ended by a zero byte.
class LockInstance final : public HostInstance {
 public:
  LockInstance() {
    const std::string folder = g_get_user_runtime_dir();
    g_mkdir_with_parents(folder.c_str(), 0700);
    socketPath_ = folder + "/" + programName + ".socket";
    lock_ = ::open((folder + "/" + programName + ".lock").c_str(),
                   O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    // A lock that cannot be made (no runtime folder) claims nothing: the host runs alone.
    running_ = lock_ >= 0 && ::flock(lock_, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    if (!running_) listen();
  }

  ~LockInstance() override {
    if (source_ != 0) g_source_remove(source_);
    for (auto& [fd, connection] : connections_) {
      g_source_remove(connection.source);
      ::close(fd);
    }
    if (listening_ >= 0) {
      ::close(listening_);
      ::unlink(socketPath_.c_str());
    }
    if (lock_ >= 0) ::close(lock_);
  }

  bool running() const override { return running_; }

  int forward(const std::vector<std::string>& arguments) override {
    std::string request;
    for (const auto& argument : arguments) request.append(argument).push_back('\0');
    // The host may hold the lock and not listen yet: it is starting.
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
      fd = connectTo(socketPath_);
      if (fd < 0) g_usleep(20000);
    }
    if (fd < 0) {
      print(STDERR_FILENO,
            "tarnix-widgets: a desktop host holds the session but does not answer\n");
      return 1;
    }
    print(fd, request);
    ::shutdown(fd, SHUT_WR);
    std::string reply;
    char buffer[4096];
    for (;;) {
      pollfd wait{fd, POLLIN, 0};
      if (::poll(&wait, 1, 10000) <= 0) break;
      const auto count = ::read(fd, buffer, sizeof buffer);
      if (count < 0 && errno == EINTR) continue;
      if (count <= 0) break;
      reply.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(fd);
    const auto first = reply.find('\0');
    const auto second = first == std::string::npos ? first : reply.find('\0', first + 1);
    const auto third = second == std::string::npos ? second : reply.find('\0', second + 1);
    if (third == std::string::npos) {
      print(STDERR_FILENO, "tarnix-widgets: the desktop host gave no answer\n");
      return 1;
    }
    print(STDOUT_FILENO, std::string_view(reply).substr(first + 1, second - first - 1));
    print(STDERR_FILENO, std::string_view(reply).substr(second + 1, third - second - 1));
    return std::atoi(reply.c_str());
  }

  void serve(Serve serve) override {
    serve_ = std::move(serve);
    if (listening_ < 0) return;
    source_ = g_unix_fd_add(
        listening_, G_IO_IN,
        [](int fd, GIOCondition, gpointer self) -> gboolean {
          static_cast<LockInstance*>(self)->accept(fd);
          return G_SOURCE_CONTINUE;
        },
        this);
  }

 private:
  struct Connection {
    std::string request;
    unsigned source = 0;
  };

  static int connectTo(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return -1;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
      ::close(fd);
      return -1;
    }
    return fd;
  }

  void listen() {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (lock_ < 0 || socketPath_.size() >= sizeof address.sun_path) return;
    std::memcpy(address.sun_path, socketPath_.c_str(), socketPath_.size() + 1);
    ::unlink(socketPath_.c_str());  // a crashed host's
    listening_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listening_ < 0) return;
    if (::bind(listening_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listening_, 8) != 0) {
      ::close(listening_);
      listening_ = -1;
    }
  }

  void accept(int listening) {
    const int fd = ::accept4(listening, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) return;
    // Another user's process never gets this far (the runtime folder is the user's alone), but
    // a command line is taken only from this user's.
    ucred peer{};
    socklen_t length = sizeof peer;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != ::getuid()) {
      ::close(fd);
      return;
    }
    auto& connection = connections_[fd];
    connection.source = g_unix_fd_add(
        fd, G_IO_IN,
        [](int ready, GIOCondition, gpointer self) -> gboolean {
          return static_cast<LockInstance*>(self)->read(ready);
        },
        this);
  }

  // Reads what the client has sent, without waiting for more; once it has all come, answers.
  gboolean read(int fd) {
    auto& connection = connections_[fd];
    char buffer[4096];
    for (;;) {
      const auto count = ::read(fd, buffer, sizeof buffer);
      if (count > 0) {
        connection.request.append(buffer, static_cast<std::size_t>(count));
        if (connection.request.size() > 1 << 20) break;  // no command line is that long
        continue;
      }
      if (count < 0 && errno == EINTR) continue;
      if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return G_SOURCE_CONTINUE;
      if (count == 0) answer(fd, connection.request);
      break;
    }
    connections_.erase(fd);
    ::close(fd);
    return G_SOURCE_REMOVE;
  }

  void answer(int fd, const std::string& request) {
    std::vector<std::string> arguments;
    for (std::size_t at = 0; at < request.size();) {
      const auto end = request.find('\0', at);
      if (end == std::string::npos) break;
      arguments.push_back(request.substr(at, end - at));
      at = end + 1;
    }
    const Answer answer = serve_(arguments);
    std::string reply = std::to_string(answer.status);
    reply.push_back('\0');
    reply.append(answer.out).push_back('\0');
    reply.append(answer.err).push_back('\0');
    // A few hundred bytes: the socket's buffer takes them at once.
    const int flags = ::fcntl(fd, F_GETFL);
    ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    print(fd, reply);
  }

  std::string socketPath_;
  int lock_ = -1;
  int listening_ = -1;
  bool running_ = false;
  unsigned source_ = 0;
  Serve serve_;
  std::map<int, Connection> connections_;
};

}  // namespace

std::unique_ptr<HostInstance> HostInstance::claim() {
  GApplication* application = g_application_new(applicationId, G_APPLICATION_HANDLES_COMMAND_LINE);
  GError* error = nullptr;
  const bool registered = g_application_register(application, nullptr, &error);
  g_clear_error(&error);
  // Without a session bus GApplication registers as a lone instance and has no connection.
  if (registered && g_application_get_dbus_connection(application) != nullptr) {
    return std::make_unique<BusInstance>(application);
  }
  g_object_unref(application);
  return std::make_unique<LockInstance>();
}

}  // namespace host::desktop
